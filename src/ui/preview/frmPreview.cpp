/*
 * Shows one block at a time in a reusable window and plays its video or sound. Preview cancels the
 * running job, numbers the new one and queues it to a worker on a separate thread; Opened receives
 * the content, picks a page and sets up the controls. During video playback one frame is requested
 * ahead, FrameArrived holds it and the timer's Tick shows it and asks for the next. The counters
 * requests_ and dropped_ match answers to requests, which works because the worker answers in
 * order. Results whose generation is not the current job's are ignored.
 */
#include "ui/preview/frmPreview.h"

#include "ui/accessibility/WindowAccessible.h"
#include "ui/desktop/KeyboardReturn.h"
#include "ui/geometry/Twips.h"
#include "ui/preview/PaletteView.h"
#include "ui/preview/PictureView.h"
#include "ui/preview/PreviewImages.h"
#include "ui/preview/PreviewSound.h"
#include "ui/preview/PreviewWorker.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace korvex {

namespace {

// These are indices into pages_, so they must follow the order of the addWidget calls in the
// constructor.
enum Page { PicturePage, PalettePage, OtherPage };

// Rounds to tenths before splitting, so the carry reaches the minutes: 75.26 seconds become 753
// tenths and read 1:15.3, and 59.96 reads 1:00.0 rather than 0:60.0. Negative times read as zero.
QString Time(double seconds) {
    const int tenths = static_cast<int>(std::lround(std::max(0.0, seconds) * 10));
    return QStringLiteral("%1:%2.%3")
        .arg(tenths / 600)
        .arg((tenths / 10) % 60, 2, 10, QLatin1Char('0'))
        .arg(tenths % 10);
}

} // namespace

const QString frmPreview::NoAudioText = QStringLiteral("No audio output is available.");

// The worker is created without a parent because an object with one cannot be moved to another
// thread. Whether there is an audio output is asked once, here, and holds for the window's
// lifetime.
frmPreview::frmPreview()
    : ViewerWindow(ScreenFit::WithinScreen), worker_(new PreviewWorker),
      sound_(new PreviewSound(this)), audioOutput_(PreviewSound::Available()) {
    WindowAccessible::Install();
    // Queued signals store their arguments by meta type, so this has to be known before the
    // worker's results can cross threads.
    qRegisterMetaType<PreviewContentPtr>();
    setObjectName(QStringLiteral("frmPreview"));
    // Reused: closing hides the window, which keeps its size for the run.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("preview"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* top = new QHBoxLayout;
    lblInfo = new QLabel(content);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cbbZoom = new QComboBox(content);
    cbbZoom->setObjectName(QStringLiteral("cbbZoom"));
    cbbZoom->setAccessibleName(QStringLiteral("Zoom"));
    cbbZoom->addItems({QStringLiteral("Fit"), QStringLiteral("1×"), QStringLiteral("2×"),
                       QStringLiteral("3×"), QStringLiteral("4×")});
    top->addWidget(lblInfo, 1);
    top->addWidget(cbbZoom);
    layout->addLayout(top);

    pages_ = new QStackedWidget(content);
    pictureView = new PictureView(pages_);
    pictureView->setObjectName(QStringLiteral("pictureView"));
    paletteView = new PaletteView(pages_);
    paletteView->setObjectName(QStringLiteral("paletteView"));
    auto* other = new QWidget(pages_);
    auto* otherLayout = new QVBoxLayout(other);
    cmdText = new QPushButton(QStringLiteral("View as text..."), other);
    cmdText->setObjectName(QStringLiteral("cmdText"));
    cmdHex = new QPushButton(QStringLiteral("View as hex..."), other);
    cmdHex->setObjectName(QStringLiteral("cmdHex"));
    otherLayout->addStretch(1);
    otherLayout->addWidget(cmdText, 0, Qt::AlignHCenter);
    otherLayout->addWidget(cmdHex, 0, Qt::AlignHCenter);
    otherLayout->addStretch(1);
    pages_->addWidget(pictureView);
    pages_->addWidget(paletteView);
    pages_->addWidget(other);
    layout->addWidget(pages_, 1);
    for (QWidget* view :
         {static_cast<QWidget*>(pictureView), static_cast<QWidget*>(paletteView), other}) {
        view->setAccessibleName(QStringLiteral("Block preview"));
    }

    controls_ = new QWidget(content);
    auto* row = new QHBoxLayout(controls_);
    row->setContentsMargins(0, 0, 0, 0);
    cmdPlay = new QPushButton(QStringLiteral("Play"), controls_);
    cmdPlay->setObjectName(QStringLiteral("cmdPlay"));
    // Without focus on the button or the slider, Space and the arrow keys stay with keyPressEvent.
    cmdPlay->setFocusPolicy(Qt::NoFocus);
    sldPosition = new QSlider(Qt::Horizontal, controls_);
    sldPosition->setObjectName(QStringLiteral("sldPosition"));
    sldPosition->setAccessibleName(QStringLiteral("Position"));
    sldPosition->setFocusPolicy(Qt::NoFocus);
    lblStatus = new QLabel(controls_);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblAudio = new QLabel(NoAudioText, controls_);
    lblAudio->setObjectName(QStringLiteral("lblAudio"));
    spnWidth = new QSpinBox(controls_);
    spnWidth->setObjectName(QStringLiteral("spnWidth"));
    spnWidth->setAccessibleName(QStringLiteral("Width"));
    spnWidth->setRange(1, 4096);
    spnWidth->setValue(320);
    spnWidth->setPrefix(QStringLiteral("Width "));
    spnOffset = new QSpinBox(controls_);
    spnOffset->setObjectName(QStringLiteral("spnOffset"));
    spnOffset->setAccessibleName(QStringLiteral("Start offset"));
    // A provisional range; Opened narrows it to the bytes actually read.
    spnOffset->setRange(0, static_cast<int>(PreviewContent::RawLimit - 1));
    spnOffset->setPrefix(QStringLiteral("Offset "));
    cbbPalette = new QComboBox(controls_);
    cbbPalette->setObjectName(QStringLiteral("cbbPalette"));
    cbbPalette->setAccessibleName(QStringLiteral("Palette"));
    row->addWidget(cmdPlay);
    row->addWidget(sldPosition, 1);
    row->addWidget(lblStatus);
    row->addWidget(lblAudio);
    row->addWidget(spnWidth);
    row->addWidget(spnOffset);
    row->addWidget(cbbPalette);
    layout->addWidget(controls_);

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("frameTimer"));
    timer_->setTimerType(Qt::PreciseTimer);

    // The item's index is passed on as the zoom, so the order of the items matters: 0 is Fit, 1 to
    // 4 are the factors.
    connect(cbbZoom, &QComboBox::currentIndexChanged, this,
            [this](int index) { pictureView->SetZoom(index); });
    connect(paletteView, &PaletteView::Hovered, lblStatus, &QLabel::setText);
    connect(cmdText, &QPushButton::clicked, this, &frmPreview::TextRequested);
    connect(cmdHex, &QPushButton::clicked, this, &frmPreview::HexRequested);
    connect(cmdPlay, &QPushButton::clicked, this, [this] { SetPlaying(!playing_); });
    connect(sldPosition, &QSlider::sliderMoved, this, [this](int value) { SeekFrame(value); });
    // Page and step actions arrive here. The signal comes before the slider's value is updated, so
    // the value is read one turn of the event loop later. SliderMove is left out because
    // sliderMoved already handles dragging.
    connect(sldPosition, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove && action != QAbstractSlider::SliderNoAction) {
            QTimer::singleShot(0, this, [this] { SeekFrame(sldPosition->value()); });
        }
    });
    connect(spnWidth, &QSpinBox::valueChanged, this, [this] { UpdateRaw(); });
    connect(spnOffset, &QSpinBox::valueChanged, this, [this] { UpdateRaw(); });
    connect(cbbPalette, &QComboBox::currentIndexChanged, this, [this] { UpdateRaw(); });
    connect(timer_, &QTimer::timeout, this, &frmPreview::Tick);

    worker_->moveToThread(&thread_);
    // The worker is deleted on its own thread as that thread finishes, so nothing here deletes it.
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    connect(worker_, &PreviewWorker::Opened, this, &frmPreview::Opened, Qt::QueuedConnection);
    connect(worker_, &PreviewWorker::FrameReady, this, &frmPreview::FrameArrived,
            Qt::QueuedConnection);
    connect(worker_, &PreviewWorker::FrameFailed, this, &frmPreview::FrameFailed,
            Qt::QueuedConnection);
    thread_.setObjectName(QStringLiteral("preview decoder"));
    thread_.start();

    resize(Twips::Size(7695, 5655));
    Hold(content);
    UpdateControls();
}

// The cancel comes first, so that wait does not sit through a long decode. Whether or not the
// queued Close still runs, the worker's destructor withdraws its decoder from the job.
frmPreview::~frmPreview() {
    StopJob();
    thread_.quit();
    thread_.wait();
}

// Cancel works at once from this thread, while the release of the decoder is queued to the worker
// that owns it. The lambda's own pointer keeps the job alive until then. job_ is left set: callers
// replace or reset it, and until they do, results already on their way still match its generation.
void frmPreview::StopJob() {
    timer_->stop();
    sound_->Stop();
    playing_ = false;
    if (job_) {
        job_->Cancel();
        std::shared_ptr<PreviewJob> old = job_;
        QMetaObject::invokeMethod(
            worker_, [worker = worker_, old] { worker->Close(old); }, Qt::QueuedConnection);
    }
}

// StopJob queues the old job's Close ahead of the new job's Open, so the worker lets go of one
// decoder before making the next. The generation must be set before the job is handed over, since
// the worker sends it back with each result. The playback state is reset here because the answers
// it was counting will not be accepted any more.
void frmPreview::Preview(const QString& caption, std::shared_ptr<PreviewJob> job) {
    StopJob();
    job->Generation = ++generation_;
    job_ = std::move(job);
    content_.reset();
    frameShown_ = 0;
    decoderNext_ = 0;
    requests_ = 0;
    dropped_ = 0;
    ended_ = false;
    pendingValid_ = false;
    soundAt_ = 0;
    setWindowTitle(caption);
    lblInfo->setText(QStringLiteral("Reading the block..."));
    pictureView->SetImage({});
    pages_->setCurrentIndex(PicturePage);
    UpdateControls();
    std::shared_ptr<PreviewJob> started = job_;
    QMetaObject::invokeMethod(
        worker_, [worker = worker_, started] { worker->Open(started); }, Qt::QueuedConnection);
}

// Shows an error for a block that never became a job. With job_ empty, answers still queued from
// the previous block are ignored.
void frmPreview::ShowFailure(const QString& caption, const QString& description) {
    StopJob();
    job_.reset();
    ++generation_;
    setWindowTitle(caption);
    auto failed = std::make_shared<PreviewContent>();
    failed->Shown = PreviewContent::View::Failed;
    failed->Error = description;
    failed->Description = description;
    content_ = failed;
    Describe(description);
    pages_->setCurrentIndex(OtherPage);
    UpdateControls();
    emit ContentShown();
}

// The page holding the two buttons gives the focus to the first of them, if it is visible; the
// other pages take it themselves.
void frmPreview::FocusContent() {
    if (pages_->currentIndex() == OtherPage && cmdText->isVisible()) {
        cmdText->setFocus();
    } else {
        pages_->currentWidget()->setFocus();
    }
}

void frmPreview::Describe(const QString& description) {
    lblInfo->setText(description);
    for (QWidget* view :
         {pages_->widget(PicturePage), pages_->widget(PalettePage), pages_->widget(OtherPage)}) {
        view->setAccessibleDescription(description);
    }
}

// Accepts content for the current job alone. The page and its data are set before UpdateControls,
// which reads content_ to decide what is visible.
void frmPreview::Opened(quint64 generation, const PreviewContentPtr& content) {
    if (!job_ || generation != job_->Generation || !content) {
        return;
    }
    content_ = content;
    Describe(content->Description);
    switch (content->Shown) {
    case PreviewContent::View::Picture:
    case PreviewContent::View::Audio:
        pictureView->SetImage(content->Picture);
        pages_->setCurrentIndex(PicturePage);
        break;
    case PreviewContent::View::Video:
        pictureView->SetImage(content->Picture);
        pages_->setCurrentIndex(PicturePage);
        // The worker has already decoded frame 0 for the still picture, so asking for frame 1
        // needs no seek.
        decoderNext_ = 1;
        // A frame count of zero gives the slider the single position 0.
        sldPosition->setRange(0, static_cast<int>(std::max<int64_t>(0, content->Video.Frames - 1)));
        sldPosition->setValue(0);
        // 25 frames a second give 40 ms and 15 give 67 ms. Without a rate, 100 ms matches the 10
        // frames a second assumed elsewhere in this class.
        timer_->setInterval(content->Video.FrameRate > 0
                                ? static_cast<int>(std::lround(1000.0 / content->Video.FrameRate))
                                : 100);
        break;
    case PreviewContent::View::Palette:
        paletteView->SetColours(content->Colours);
        pages_->setCurrentIndex(PalettePage);
        break;
    case PreviewContent::View::Raw: {
        // Filling the controls would otherwise call UpdateRaw several times with half-set values;
        // it is called once below, when palette, offset and width all belong to the new block.
        const QSignalBlocker blockPalette(cbbPalette);
        const QSignalBlocker blockWidth(spnWidth);
        const QSignalBlocker blockOffset(spnOffset);
        cbbPalette->clear();
        for (const NamedPalette& palette : content->Palettes) {
            cbbPalette->addItem(palette.Name);
        }
        // Added last, so its index equals the number of palettes. UpdateRaw relies on that: an
        // index past the palettes means greyscale. A block without palettes starts with it.
        cbbPalette->addItem(QStringLiteral("Greyscale"));
        cbbPalette->setCurrentIndex(0);
        spnOffset->setRange(0, std::max(0, static_cast<int>(content->Raw.size()) - 1));
        spnOffset->setValue(0);
        spnWidth->setValue(PreviewImages::GuessWidth(content->Raw.size()));
        pages_->setCurrentIndex(PicturePage);
        UpdateRaw();
        break;
    }
    case PreviewContent::View::Other:
        pages_->setCurrentIndex(OtherPage);
        break;
    case PreviewContent::View::Failed:
        pages_->setCurrentIndex(OtherPage);
        emit PreviewFailed(content->Error);
        break;
    }
    UpdateControls();
    // Focus already on something inside the page, such as one of its buttons, is left where it is.
    if (isActiveWindow() && pages_->currentWidget() != nullptr &&
        !pages_->currentWidget()->isAncestorOf(focusWidget())) {
        FocusContent();
    }
    emit ContentShown();
}

// Derives the controls from content_ and the playback state, so it can be called after any change.
// Without content it hides them all. The status text is left alone for a palette, where the
// Hovered signal writes it.
void frmPreview::UpdateControls() {
    const PreviewContent::View shown = content_ ? content_->Shown : PreviewContent::View::Other;
    const bool video = content_ && shown == PreviewContent::View::Video;
    const bool audio = content_ && shown == PreviewContent::View::Audio;
    const bool raw = content_ && shown == PreviewContent::View::Raw;
    const bool picture = content_ && (shown == PreviewContent::View::Picture || video || raw);
    cmdPlay->setVisible(video || audio);
    cmdPlay->setText(playing_ ? QStringLiteral("Pause") : QStringLiteral("Play"));
    sldPosition->setVisible(video);
    // The notice is shown where sound is expected but there is no output: for a sound, or for a
    // video with at least one audio track.
    lblAudio->setVisible(!audioOutput_ && (audio || (video && content_->Video.AudioTracks > 0)));
    spnWidth->setVisible(raw);
    spnOffset->setVisible(raw);
    cbbPalette->setVisible(raw);
    cbbZoom->setVisible(picture);
    if (video) {
        // Frames count from 0 inside and from 1 on screen: index 30 at 10 frames a second reads as
        // frame 31 at 0:03.0.
        const double rate = content_->Video.FrameRate > 0 ? content_->Video.FrameRate : 10;
        lblStatus->setText(QStringLiteral("Frame %1 of %2, %3")
                               .arg(frameShown_ + 1)
                               .arg(content_->Video.Frames)
                               .arg(Time(static_cast<double>(frameShown_) / rate)));
    } else if (audio) {
        lblStatus->setText(Time(soundAt_) + QStringLiteral(" of ") + Time(content_->Duration));
    } else if (shown == PreviewContent::View::Picture && content_) {
        lblStatus->setText(QStringLiteral("%1 × %2")
                               .arg(content_->Picture.width())
                               .arg(content_->Picture.height()));
    } else if (shown != PreviewContent::View::Palette) {
        lblStatus->clear();
    }
}

void frmPreview::UpdateRaw() {
    if (!content_ || content_->Shown != PreviewContent::View::Raw) {
        return;
    }
    // With two palettes, indices 0 and 1 choose them; 2, the last item, and -1 for no selection
    // both give greyscale.
    const int index = cbbPalette->currentIndex();
    const std::vector<uint32_t> colours =
        index >= 0 && index < static_cast<int>(content_->Palettes.size())
            ? content_->Palettes[static_cast<std::size_t>(index)].Colours
            : PreviewImages::Greyscale();
    pictureView->SetImage(
        PreviewImages::Raw(content_->Raw, spnOffset->value(), spnWidth->value(), colours));
    lblStatus->setText(QStringLiteral("%1 × %2")
                           .arg(pictureView->Image().width())
                           .arg(pictureView->Image().height()));
}

// This and the two setters below go through the controls, whose change signals redraw the picture.
// The spin boxes clamp values outside their range, and setting the current value again redraws
// nothing.
void frmPreview::SetRawWidth(int width) {
    spnWidth->setValue(width);
}

void frmPreview::SetRawOffset(qint64 offset) {
    spnOffset->setValue(static_cast<int>(offset));
}

void frmPreview::SetRawPalette(int index) {
    cbbPalette->setCurrentIndex(index);
}

void frmPreview::RequestFrame(qint64 number) {
    if (!job_ || !content_ || content_->Shown != PreviewContent::View::Video) {
        return;
    }
    // decoderNext_ is where the decoder will stand once the queued requests have run, so it moves
    // on here and not when the frame arrives. After frame 5 is requested it is 6: a request for 6
    // just reads on, one for 5 has to seek.
    const bool seek = number != decoderNext_;
    decoderNext_ = number + 1;
    ++requests_;
    std::shared_ptr<PreviewJob> job = job_;
    QMetaObject::invokeMethod(
        worker_, [worker = worker_, job, number, seek] { worker->Frame(job, number, seek); },
        Qt::QueuedConnection);
}

// Starts or pauses a video or sound; other views ignore the call. Starting a video makes sure a
// frame is on its way, since Tick asks for the next frame only after showing one.
void frmPreview::SetPlaying(bool playing) {
    if (!content_ || (content_->Shown != PreviewContent::View::Video &&
                      content_->Shown != PreviewContent::View::Audio)) {
        return;
    }
    playing_ = playing;
    if (content_->Shown == PreviewContent::View::Audio) {
        // Playing a sound that has reached its end starts it over.
        if (playing_ && soundAt_ >= content_->Duration) {
            soundAt_ = 0;
        }
        timer_->setInterval(100);
    } else if (playing_ && ended_) {
        // From the start again.
        ended_ = false;
        pendingValid_ = false;
        RequestFrame(0);
    } else if (playing_ && requests_ == 0 && !pendingValid_) {
        // After a pause this often means a seek back. If frame 4 was shown and 5 discarded, the
        // decoder stands at 6, and 5 has to be asked for again.
        RequestFrame(frameShown_ + 1);
    }
    if (playing_) {
        // A request still open from before the pause counts again, so its frame will be shown
        // instead of discarded.
        dropped_ = 0;
        timer_->start();
        // Silent where no output takes it.
        const double rate = content_->Video.FrameRate > 0 ? content_->Video.FrameRate : 10;
        const double from = content_->Shown == PreviewContent::View::Audio
                                ? soundAt_
                                : static_cast<double>(frameShown_) / rate;
        if (content_->Sound && audioOutput_) {
            sound_->Start(content_->Sound, from);
        }
    } else {
        sound_->Stop();
        // The frame shown stays: those decoded ahead are not shown.
        timer_->stop();
        pendingValid_ = false;
        // Requests already queued cannot be taken back, so as many answers are skipped on arrival.
        dropped_ = requests_;
    }
    UpdateControls();
}

void frmPreview::Tick() {
    if (!content_) {
        timer_->stop();
        return;
    }
    if (content_->Shown == PreviewContent::View::Audio) {
        // The output's position is used while it plays. With no output, or once its buffer has
        // drained, the timer's 100 ms interval moves the time on, so silent playback also reaches
        // the end.
        soundAt_ =
            sound_->IsPlaying() ? sound_->Position() : soundAt_ + timer_->interval() / 1000.0;
        if (soundAt_ >= content_->Duration) {
            soundAt_ = content_->Duration;
            SetPlaying(false);
        }
        UpdateControls();
        return;
    }
    if (pendingValid_ && sound_->IsPlaying()) {
        // In step with the sound: a frame is not shown before its time.
        const double rate = content_->Video.FrameRate > 0 ? content_->Video.FrameRate : 10;
        // Allows half a frame of lead: at 10 frames a second, frame 12 belongs at 1.2 seconds and
        // is shown once the sound reaches 1.15. Until then it stays pending for a later tick.
        if (static_cast<double>(pendingNumber_) / rate > sound_->Position() + 0.5 / rate) {
            return;
        }
    }
    // At most one frame is shown per tick, and the next is requested only now, so frames cannot
    // pile up in front of a slow window. If none has arrived, the picture simply waits.
    if (pendingValid_) {
        pendingValid_ = false;
        ShowFrame(pending_, pendingNumber_, pendingTime_);
        RequestFrame(pendingNumber_ + 1);
    } else if (ended_ && requests_ == 0) {
        SetPlaying(false);
    }
}

void frmPreview::ShowFrame(const QImage& frame, qint64 number, double) {
    pictureView->SetImage(frame);
    frameShown_ = number;
    // Blocked so that moving the slider to the shown frame cannot come back as a seek.
    const QSignalBlocker block(sldPosition);
    sldPosition->setValue(static_cast<int>(number));
    UpdateControls();
    emit FrameShownChanged(number);
}

// Settles one request. The frame is then discarded if a pause disowned it, held for Tick while
// playing, or shown directly while paused. In the paused case the frames before the last request
// are passed over: after three quick slider moves only the third frame is drawn.
void frmPreview::FrameArrived(quint64 generation, const QImage& frame, qint64 number, double time) {
    if (!job_ || generation != job_->Generation) {
        return;
    }
    requests_ = std::max(0, requests_ - 1);
    if (dropped_ > 0) {
        --dropped_;
        return;
    }
    if (playing_) {
        pending_ = frame;
        pendingNumber_ = number;
        pendingTime_ = time;
        pendingValid_ = true;
    } else if (requests_ == 0) {
        // Paused: the last frame asked for is shown as soon as it comes.
        ShowFrame(frame, number, time);
    }
}

void frmPreview::FrameFailed(quint64 generation, const QString& description, bool end) {
    if (!job_ || generation != job_->Generation) {
        return;
    }
    requests_ = std::max(0, requests_ - 1);
    // A failed request also uses up one discarded answer, which keeps both counters in step.
    dropped_ = std::max(0, dropped_ - 1);
    // The end is not an error. It is only noted: Tick then stops the playback, and the next Play
    // begins again at frame 0.
    if (end) {
        ended_ = true;
        return;
    }
    SetPlaying(false);
    lblInfo->setText(description);
    emit PreviewFailed(description);
}

// Steps a paused video. With 10 frames, stepping on from index 9 is clamped to 9 and asks for
// nothing. Where the frame count is unknown, the limit is one past the frame shown, and the
// decoder reports the end if there is no such frame.
void frmPreview::StepFrame(int delta) {
    if (!content_ || content_->Shown != PreviewContent::View::Video || playing_) {
        return;
    }
    const qint64 last = std::max<qint64>(0, content_->Video.Frames - 1);
    const qint64 target = std::clamp<qint64>(frameShown_ + delta, 0,
                                             content_->Video.Frames > 0 ? last : frameShown_ + 1);
    if (target != frameShown_) {
        RequestFrame(target);
    }
}

void frmPreview::SeekFrame(qint64 number) {
    if (!content_ || content_->Shown != PreviewContent::View::Video) {
        return;
    }
    // A frame held from the old position must not be shown after the jump, and the video is no
    // longer at its end.
    pendingValid_ = false;
    ended_ = false;
    RequestFrame(number);
}

void frmPreview::keyPressEvent(QKeyEvent* event) {
    // Arrow keys can carry KeypadModifier, from the number pad and on macOS, so it counts as
    // unmodified.
    const bool plain =
        event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && content_) {
        const PreviewContent::View shown = content_->Shown;
        if (event->key() == Qt::Key_Space &&
            (shown == PreviewContent::View::Video || shown == PreviewContent::View::Audio)) {
            event->accept();
            SetPlaying(!playing_);
            return;
        }
        if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
            const int delta = event->key() == Qt::Key_Left ? -1 : 1;
            if (shown == PreviewContent::View::Video) {
                event->accept();
                // The key is accepted during playback as well, although StepFrame then does
                // nothing.
                StepFrame(delta);
                return;
            }
            if (shown == PreviewContent::View::Raw) {
                event->accept();
                // The spin box keeps the width within 1 to 4096, and its change signal redraws the
                // picture.
                spnWidth->setValue(spnWidth->value() + delta);
                return;
            }
        }
    }
    ViewerWindow::keyPressEvent(event);
}

// StopJob needs job_, so it runs before the reset. Afterwards late results find no job and are
// ignored, and the window no longer holds the decoded content while hidden.
void frmPreview::closeEvent(QCloseEvent* event) {
    StopJob();
    content_.reset();
    job_.reset();
    KeyboardReturn::BeforeHiding(*this);
    ViewerWindow::closeEvent(event);
    emit Closed();
}

} // namespace korvex
