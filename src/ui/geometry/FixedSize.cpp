#include "ui/geometry/FixedSize.h"

#include <QEvent>
#include <QWidget>

namespace korvex {

FixedSize::FixedSize(QWidget& window) : QObject(&window), window_(window) {
    window_.installEventFilter(this);
}

bool FixedSize::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::Resize && !pending_ &&
        window_.minimumSize() == window_.maximumSize() && window_.size() != window_.minimumSize() &&
        !window_.isMinimized()) {
        // After the window system's event is through, so the request does
        // not cross the resize being reported.
        pending_ = true;
        QMetaObject::invokeMethod(this, &FixedSize::Restore, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void FixedSize::Restore() {
    pending_ = false;
    if (window_.size() != window_.minimumSize()) {
        // The widget holds the size the window manager gave; asking for the
        // fixed one sends it to the server again.
        window_.resize(window_.minimumSize());
    }
}

} // namespace korvex
