#include "ui/desktop/ExposedActivation.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace korvex {

ExposedActivation::ExposedActivation(QWidget& window) : QObject(&window), window_(window) {}

void ExposedActivation::Request() {
    if (!watching_ && window_.windowHandle() != nullptr) {
        window_.windowHandle()->installEventFilter(this);
        watching_ = true;
    }
    pending_ = true;
    if (onScreen_) {
        // From the event loop, once the showing has gone through.
        QMetaObject::invokeMethod(this, &ExposedActivation::ActivateIfDue, Qt::QueuedConnection);
    }
}

void ExposedActivation::ActivateIfDue() {
    if (pending_ && onScreen_ && window_.isVisible()) {
        pending_ = false;
        window_.activateWindow();
    }
}

void ExposedActivation::Cancel() {
    pending_ = false;
    onScreen_ = false;
}

bool ExposedActivation::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose) {
        // An expose that arrives after the window was hidden again belongs
        // to an earlier showing.
        const QWindow* handle = window_.windowHandle();
        onScreen_ = window_.isVisible() && handle != nullptr && handle->isExposed();
        ActivateIfDue();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace korvex
