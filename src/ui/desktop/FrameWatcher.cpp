#include "ui/desktop/FrameWatcher.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace korvex {

FrameWatcher::FrameWatcher(QWidget& window, std::function<void(const QMargins&)> changed)
    : QObject(&window), window_(window), changed_(std::move(changed)) {
    window_.installEventFilter(this);
}

QMargins FrameWatcher::FrameOf(const QWidget& window) {
    // The window's own report is fresher than the widget's copy, which is
    // brought up to date only when the window moves.
    const QWindow* handle = window.windowHandle();
    return handle != nullptr ? handle->frameMargins() : QMargins();
}

bool FrameWatcher::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
        if (!watchingHandle_ && window_.windowHandle() != nullptr) {
            // Mapping by the window manager shows as an expose of the window.
            window_.windowHandle()->installEventFilter(this);
            watchingHandle_ = true;
        }
        Check();
        break;
    case QEvent::Expose:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        Check();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void FrameWatcher::Check() {
    const QMargins frame = FrameOf(window_);
    if (frame == known_) {
        return;
    }
    known_ = frame;
    changed_(frame);
}

} // namespace korvex
