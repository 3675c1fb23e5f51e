#include "ui/x11/HiddenWindowKeys.h"

#include "ui/x11/X11Connection.h"

#include <QWidget>

#ifdef KORVEX_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace korvex {

HiddenWindowKeys::HiddenWindowKeys(QWidget& window) : WindowXEvents(window) {}

bool HiddenWindowKeys::XEvent(void* message, std::uint32_t window) {
#ifdef KORVEX_HAVE_XCB
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const QWidget* owner =
        window_.parentWidget() != nullptr ? window_.parentWidget()->window() : nullptr;
    switch (event->response_type & 0x7f) {
    case XCB_FOCUS_IN:
        if (reinterpret_cast<const xcb_focus_in_event_t*>(event)->event != window) {
            break;
        }
        // A focus while Qt shows the window is Qt's; only the one that a
        // hidden window gets is kept from it.
        focusKept_ = !window_.isVisible() && owner != nullptr && owner->isVisible();
        return focusKept_;
    case XCB_FOCUS_OUT:
        if (reinterpret_cast<const xcb_focus_out_event_t*>(event)->event == window && focusKept_) {
            focusKept_ = false;
            return true;
        }
        break;
    case XCB_CLIENT_MESSAGE: {
        // Qt takes an activation message for a window (its own request to
        // the window manager comes back to it too) and the window manager's
        // offer of the keyboard as the window's focus; a hidden window
        // declines both.
        const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (client->window != window || window_.isVisible() || owner == nullptr ||
            !owner->isVisible()) {
            break;
        }
        return client->type == X11Connection::Atom("_NET_ACTIVE_WINDOW") ||
               (client->type == X11Connection::Atom("WM_PROTOCOLS") &&
                client->data.data32[0] == X11Connection::Atom("WM_TAKE_FOCUS"));
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: {
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
        if (key->event == window && !window_.isVisible() && owner != nullptr &&
            owner->isVisible() && owner->testAttribute(Qt::WA_WState_Created)) {
            key->event = static_cast<xcb_window_t>(owner->winId());
            key->child = XCB_NONE;
        }
        break;
    }
    default:
        break;
    }
#else
    (void)message;
    (void)window;
#endif
    return false;
}

} // namespace korvex
