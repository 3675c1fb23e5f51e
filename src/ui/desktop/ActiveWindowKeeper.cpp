#include "ui/desktop/ActiveWindowKeeper.h"

#include "ui/desktop/FocusSettler.h"

namespace korvex {

ActiveWindowKeeper::ActiveWindowKeeper(QWidget& window)
    : window_(&window), wasActive_(window.isActiveWindow()) {}

void ActiveWindowKeeper::Restore() {
    if (!wasActive_ || !window_ || !window_->isVisible()) {
        return;
    }
    if (window_->isMinimized()) {
        // Minimised by the window manager along with the progress window.
        window_->showNormal();
    }
    window_->raise();
    window_->activateWindow();
    if (QWidget* focus = window_->focusWidget()) {
        focus->setFocus(Qt::ActiveWindowFocusReason);
    }
    // The window system's focus events of the operation may still be under way.
    FocusSettler::Of(*window_);
}

} // namespace korvex
