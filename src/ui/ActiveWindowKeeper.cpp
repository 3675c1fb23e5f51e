#include "ActiveWindowKeeper.h"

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
    // Also when Qt believes the window is active already: a progress window
    // that was activated only after it had been hidden holds Qt's keyboard
    // focus, while the window system gives the keys to this window. Asking
    // for the activation again brings the two together.
    window_->activateWindow();
    if (QWidget* focus = window_->focusWidget()) {
        focus->setFocus(Qt::ActiveWindowFocusReason);
    }
}

} // namespace korvex
