/*
 * Asks the X server which window has the input focus, and sends a window a _NET_ACTIVE_WINDOW
 * message directly. Both methods fetch Qt's XCB connection anew at each call and give up without
 * one, or while the widget has no native window. Built without KORVEX_HAVE_XCB, Holds answers
 * false and Announce does nothing.
 */
#include "ui/desktop/X11Focus.h"

#include <QGuiApplication>
#include <QWidget>

#ifdef KORVEX_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace korvex {

#ifdef KORVEX_HAVE_XCB

namespace {

xcb_connection_t* Connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

} // namespace

bool X11Focus::Holds(const QWidget& window) {
    xcb_connection_t* connection = Connection();
    // The handle is tested before winId() is called, because winId() would create a native window
    // for a widget that has none.
    if (connection == nullptr || window.windowHandle() == nullptr) {
        return false;
    }
    // Waits for the server's answer; a failed request gives a null reply, which counts as not
    // holding the focus.
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const bool holds =
        reply != nullptr && reply->focus == static_cast<xcb_window_t>(window.winId());
    std::free(reply);
    return holds;
}

void X11Focus::Announce(const QWidget& window) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr || window.windowHandle() == nullptr) {
        return;
    }
    // The length sent leaves out the closing zero: 19 bytes less 1 is 18.
    const char name[] = "_NET_ACTIVE_WINDOW";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    if (atom == nullptr) {
        return;
    }
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window.winId());
    message.type = atom->atom;
    message.data.data32[0] = 2; // from a pager: this is no request to the window manager
    std::free(atom);
    // Without an event mask the message goes to the window's own client.
    xcb_send_event(connection, 0, message.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    // XCB only queues the request, so without the flush the message could stay in the buffer.
    xcb_flush(connection);
}

#else

bool X11Focus::Holds(const QWidget&) {
    return false;
}

void X11Focus::Announce(const QWidget&) {}

#endif

} // namespace korvex
