#include "ui/desktop/Placement.h"

#include "ui/desktop/FrameEstimate.h"
#include "ui/desktop/FrameWatcher.h"

#include <QWidget>
#include <QWindow>

namespace korvex {

void Placement::CentreOn(QWidget& window, const QRect& area, const QWidget* frameLike) {
    const QMargins own = FrameWatcher::FrameOf(window);
    QMargins frame = own;
    if (frame.isNull() && frameLike != nullptr) {
        frame = FrameWatcher::FrameOf(*frameLike);
    }
    const QWindow* handle = window.windowHandle();
    if (frame.isNull() && window.internalWinId() != 0 && handle != nullptr &&
        !handle->isExposed()) {
        // About to be shown for the first time, with no other window to
        // stand in: the window manager's estimate.
        frame = FrameEstimate::Of(window);
    }
    QRect outer = QRect(QPoint(0, 0), window.size()).marginsAdded(frame);
    outer.moveCenter(area.center());
    if (!frame.isNull()) {
        // Placed by its client area, also with a stand-in's frame: a move by
        // the outer corner relies on the widget's own idea of its frame,
        // which lags behind; before the window is framed it lands off (mutter
        // and metacity put the client itself at that corner), and the window
        // would appear there and jump once centred with its own frame.
        window.setGeometry(
            QRect(outer.topLeft() + QPoint(frame.left(), frame.top()), window.size()));
    } else {
        window.move(outer.topLeft());
    }
}

QRect Placement::OuterRect(const QWidget& window) {
    if (const QWindow* handle = window.windowHandle()) {
        return handle->frameGeometry();
    }
    return window.frameGeometry();
}

} // namespace korvex
