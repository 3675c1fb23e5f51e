#include "ui/x11/WindowWatcher.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#ifdef KORVEX_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace korvex {

WindowWatcher::WindowWatcher(QWidget& window) : WindowXEvents(window) {
    setObjectName(QStringLiteral("WindowWatcher"));
    window_.installEventFilter(this);
}

WindowWatcher::~WindowWatcher() = default;

bool WindowWatcher::XEvent(void* message, std::uint32_t window) {
#ifdef KORVEX_HAVE_XCB
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
    case XCB_FOCUS_IN:
        if (reinterpret_cast<const xcb_focus_in_event_t*>(event)->event == window) {
            // Once Qt has handled the event itself.
            QMetaObject::invokeMethod(this, &WindowWatcher::FocusIn, Qt::QueuedConnection);
        }
        break;
    case XCB_MAP_NOTIFY:
        if (reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == window &&
            !window_.isVisible()) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!window_.isVisible()) {
                        emit MappedWhileHidden();
                    }
                },
                Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
#else
    (void)message;
    (void)window;
#endif
    return false;
}

WindowWatcher& WindowWatcher::Of(QWidget& window) {
    if (auto* known = window.findChild<WindowWatcher*>(QStringLiteral("WindowWatcher"),
                                                       Qt::FindDirectChildrenOnly)) {
        return *known;
    }
    return *new WindowWatcher(window);
}

QMargins WindowWatcher::FrameOf(const QWidget& window) {
    // The window's own report is fresher than the widget's copy, which is
    // brought up to date only when the window moves.
    const QWindow* handle = window.windowHandle();
    return handle != nullptr ? handle->frameMargins() : QMargins();
}

bool WindowWatcher::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
        if (watched == &window_) {
            // Sent before the window is mapped; the mapping itself shows as
            // an expose of the window's handle.
            if (!watchingHandle_ && window_.windowHandle() != nullptr) {
                window_.windowHandle()->installEventFilter(this);
                watchingHandle_ = true;
            }
            onScreen_ = false;
            emit AboutToMap();
            CheckFrame();
        }
        break;
    case QEvent::Hide:
        if (watched == &window_) {
            // What Qt says of the exposure is old news until the next expose.
            onScreen_ = false;
            emit Hidden();
        }
        break;
    case QEvent::Expose:
        if (watched != &window_) {
            // An expose that arrives after the window was hidden again
            // belongs to an earlier showing.
            const QWindow* handle = window_.windowHandle();
            onScreen_ = window_.isVisible() && handle != nullptr && handle->isExposed();
            CheckFrame();
            if (onScreen_) {
                emit Exposed();
            }
        }
        break;
    case QEvent::WindowStateChange:
        if (watched == &window_) {
            CheckFrame();
            if (window_.isVisible() && window_.isMinimized()) {
                emit Minimised();
            }
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
        if (watched == &window_) {
            CheckFrame();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void WindowWatcher::CheckFrame() {
    const QMargins frame = FrameOf(window_);
    if (frame == frame_) {
        return;
    }
    frame_ = frame;
    emit FrameChanged(frame);
}

} // namespace korvex
