/*
 * Keeps one pending activation request and carries it out when the watcher reports the window
 * exposed, or from the event loop if it is on screen already. Hiding the window clears the
 * request.
 */
#include "ui/desktop/ExposedActivation.h"

#include "ui/x11/WindowWatcher.h"

#include <QWidget>

namespace korvex {

ExposedActivation::ExposedActivation(QWidget& window) : QObject(&window), window_(window) {
    WindowWatcher& watcher = WindowWatcher::Of(window_);
    connect(&watcher, &WindowWatcher::Exposed, this, &ExposedActivation::ActivateIfDue);
    connect(&watcher, &WindowWatcher::Hidden, this, [this] { pending_ = false; });
}

void ExposedActivation::Request() {
    pending_ = true;
    if (WindowWatcher::Of(window_).OnScreen()) {
        // From the event loop, once the showing has gone through.
        QMetaObject::invokeMethod(this, &ExposedActivation::ActivateIfDue, Qt::QueuedConnection);
    }
}

void ExposedActivation::ActivateIfDue() {
    // Tested again because a queued call may arrive after the window was hidden or the request
    // already served.
    if (pending_ && WindowWatcher::Of(window_).OnScreen() && window_.isVisible()) {
        pending_ = false;
        window_.activateWindow();
    }
}

} // namespace korvex
