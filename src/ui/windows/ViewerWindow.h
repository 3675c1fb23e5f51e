#pragma once

#include <QMargins>
#include <QPointer>
#include <QWidget>

namespace korvex {

// What the viewer windows share: a window of its own, deleted on close, that
// holds one view following the window's size with a margin of 30 twips left
// and top and 15 right and bottom. The window is at least 5000 x 4000 twips
// outside, frame included; it is centred on its owner the first time it is
// shown, and Escape closes it.
class ViewerWindow : public QWidget {
    Q_OBJECT
public:
    // The smallest outer size, in pixels.
    static QSize MinimumOuterSize();

    // Shows the window, centred on owner the first time.
    void ShowOver(QWidget* owner);

protected:
    enum class ScreenFit {
        // Keeps the size it has.
        Free,
        // Made no larger than the owner's screen when it is placed.
        WithinScreen,
    };

    explicit ViewerWindow(ScreenFit fit);

    // Takes view as the one view to place and starts following the frame;
    // once, from the subclass's constructor.
    void Hold(QWidget* view);

    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Form_Resize();
    // The window manager's frame became known or changed.
    void FrameChanged(const QMargins& frame);
    // No larger than the screen with the frame given.
    void FitScreen(const QMargins& frame);

    const ScreenFit fit_;
    QWidget* view_ = nullptr;
    QPointer<QWidget> owner_;
    bool placed_ = false;
    bool centredWithFrame_ = false;
    bool resizing_ = false;
};

} // namespace korvex
