#pragma once

#include "ui/preview/PreviewContent.h"
#include "ui/preview/PreviewJob.h"
#include "ui/windows/ViewerWindow.h"

#include <QImage>
#include <QThread>

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTimer;

namespace korvex {

class PaletteView;
class PictureView;
class PreviewSound;
class PreviewWorker;

// The preview: what a block holds, decoded on a thread of the window's own
// (never on the window's thread) and shown as MediaIdentity decides:
// a picture, a palette's swatches, a video played at its frame rate, a
// sound's waveform, unknown data as a raw 8-bit picture, or for text and
// anything else what it is with the text and hex viewers a button away.
//
// One window, reused: closing hides it (keeping its size for the run).
// Showing another block cancels the decode under way at once. Escape
// closes it; Space plays and pauses; Left and Right step a paused video by
// a frame, and change the raw picture's width.
class frmPreview : public ViewerWindow {
    Q_OBJECT
public:
    frmPreview();
    ~frmPreview() override;

    // Starts previewing job's block under caption; the previous job is
    // cancelled.
    void Preview(const QString& caption, std::shared_ptr<PreviewJob> job);
    // A block that could not even be read: its description instead.
    void ShowFailure(const QString& caption, const QString& description);
    // The keyboard to the view shown.
    void FocusContent();
    // The content shown, null while the block is being decoded.
    const PreviewContent* Content() const { return content_.get(); }
    // The job being decoded or shown.
    const std::shared_ptr<PreviewJob>& Job() const { return job_; }

    // The video: playing or paused, and the frame shown.
    bool IsPlaying() const { return playing_; }
    void SetPlaying(bool playing);
    qint64 FrameShown() const { return frameShown_; }
    void StepFrame(int delta);
    void SeekFrame(qint64 number);

    // The raw picture's settings.
    void SetRawWidth(int width);
    void SetRawOffset(qint64 offset);
    void SetRawPalette(int index);

    PictureView* pictureView;
    PaletteView* paletteView;
    QLabel* lblInfo;
    QLabel* lblStatus;
    QLabel* lblAudio;
    QComboBox* cbbZoom;
    QPushButton* cmdPlay;
    QSlider* sldPosition;
    QSpinBox* spnWidth;
    QSpinBox* spnOffset;
    QComboBox* cbbPalette;
    QPushButton* cmdText;
    QPushButton* cmdHex;

    static const QString NoAudioText;

signals:
    // The buttons of the text and other views.
    void TextRequested();
    void HexRequested();
    // A block that cannot be shown, with the decoder's description.
    void PreviewFailed(const QString& description);
    // The window was closed.
    void Closed();
    // A new frame is on the view (for the tests).
    void FrameShownChanged(qint64 number);
    // The content of a block is on the view (for the tests).
    void ContentShown();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Opened(quint64 generation, const PreviewContentPtr& content);
    void FrameArrived(quint64 generation, const QImage& frame, qint64 number, double time);
    void FrameFailed(quint64 generation, const QString& description, bool end);
    void Tick();
    void RequestFrame(qint64 number);
    void ShowFrame(const QImage& frame, qint64 number, double time);
    void UpdateRaw();
    void UpdateControls();
    void StopJob();
    void Describe(const QString& description);

    uint64_t generation_ = 0;
    QThread thread_;
    PreviewWorker* worker_;
    std::shared_ptr<PreviewJob> job_;
    PreviewContentPtr content_;
    QStackedWidget* pages_;
    QWidget* controls_;
    QTimer* timer_;
    PreviewSound* sound_;
    const bool audioOutput_;

    // The video.
    bool playing_ = false;
    qint64 frameShown_ = 0;
    qint64 decoderNext_ = 0; // the frame the decoder gives next without a seek
    int requests_ = 0;       // frames asked for and not yet come
    int dropped_ = 0;        // of those, asked for by playing that was paused since
    bool ended_ = false;
    bool pendingValid_ = false;
    QImage pending_;
    qint64 pendingNumber_ = 0;
    double pendingTime_ = 0;
    // The sound: where playing is, in seconds.
    double soundAt_ = 0;
};

} // namespace korvex
