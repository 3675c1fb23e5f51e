/*
 * Delays a window's activation until it is exposed on screen. Request activates at once if it can;
 * otherwise pending_ stays set and eventFilter completes the request at a later expose event.
 */
#include "ExposedActivation.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace korvex {

ExposedActivation::ExposedActivation(QWidget& window) : QObject(&window), window_(window) {}

bool ExposedActivation::OnScreen() const {
    const QWindow* handle = window_.windowHandle();
    return window_.isVisible() && handle != nullptr && handle->isExposed();
}

void ExposedActivation::Request() {
    if (!watching_ && window_.windowHandle() != nullptr) {
        window_.windowHandle()->installEventFilter(this);
        watching_ = true;
    }
    pending_ = true;
    if (OnScreen()) {
        pending_ = false;
        window_.activateWindow();
    }
}

bool ExposedActivation::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && pending_ && OnScreen()) {
        // Cleared before activating, so one request gives one activation however many expose
        // events follow.
        pending_ = false;
        window_.activateWindow();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace korvex
