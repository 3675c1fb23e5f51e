#pragma once

#include <QMargins>
#include <QPointer>
#include <QWidget>

namespace korvex {

class FindBar;

// What the viewer windows share: a window of its own, deleted on close, that
// holds one view following the window's size with a margin of 30 twips left
// and top and 15 right and bottom. The window is at least 5000 x 4000 twips
// outside, frame included; it is centred on its owner the first time it is
// shown, and Escape closes it.
//
// Ctrl+F opens a find bar below the view (the view gives up its height);
// Return or F3 finds the next occurrence, Shift+Return or Shift+F3 the
// previous one, going round the end; Escape in the bar hides it.
class ViewerWindow : public QWidget {
    Q_OBJECT
public:
    // The smallest outer size, in pixels.
    static QSize MinimumOuterSize();

    // Shows the window, centred on owner the first time.
    void ShowOver(QWidget* owner);

    // Ctrl+F: the find bar, shown with its text selected.
    void ShowFindBar();
    // F3 and Shift+F3: the bar's text again (the bar opens when it is empty).
    void FindAgain(bool backwards);
    FindBar* Finder() const { return findBar_; }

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
    // Takes the find bar; once, from the subclass's constructor.
    void HoldFindBar(FindBar* bar);
    // Selects and shows the next (or previous) occurrence of the bar's
    // text; the text for the bar's outcome line, empty when found without
    // going round the end. Only a window that holds a find bar is asked.
    virtual QString FindInView(const FindBar& bar, bool backwards);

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
    FindBar* findBar_ = nullptr;
    QPointer<QWidget> owner_;
    bool placed_ = false;
    bool centredWithFrame_ = false;
    bool resizing_ = false;
};

} // namespace korvex
