/*
 * Keeps a window out of the task bar and the pager by way of its _NET_WM_STATE atoms. An event
 * filter picks the route: at Show the property is written directly, and at Expose the window
 * manager is asked by a client message if the task bar atom is not there. Built without XCB, both
 * routes are empty and the filter only passes events on.
 */
#include "ui/desktop/TaskBarHint.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#ifdef KORVEX_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#endif

namespace korvex {

namespace {

#ifdef KORVEX_HAVE_XCB

// The 0 for only_if_exists makes the server create an atom it does not know yet. A failed request
// gives XCB_ATOM_NONE. XCB allocates replies with malloc, hence the free, which accepts null too.
xcb_atom_t Intern(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(
        connection, 0, static_cast<uint16_t>(std::char_traits<char>::length(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

struct Atoms {
    explicit Atoms(xcb_connection_t* connection)
        : state(Intern(connection, "_NET_WM_STATE")),
          skipTaskBar(Intern(connection, "_NET_WM_STATE_SKIP_TASKBAR")),
          skipPager(Intern(connection, "_NET_WM_STATE_SKIP_PAGER")) {}
    xcb_atom_t state;
    xcb_atom_t skipTaskBar;
    xcb_atom_t skipPager;
};

// Null when Qt does not run on X11; both callers then leave the window alone.
xcb_connection_t* Connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// Reads the atoms now in the property. A missing property, one of another type or a failed request
// gives an empty list.
std::vector<xcb_atom_t> States(xcb_connection_t* connection, xcb_window_t window,
                               xcb_atom_t state) {
    std::vector<xcb_atom_t> atoms;
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 1024);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        if (reply->type == XCB_ATOM_ATOM && reply->format == 32) {
            const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            // The length is in bytes and each atom takes four: a value of 12 bytes yields 3 atoms.
            atoms.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
    }
    return atoms;
}

// Before the window is mapped: the states are the window's own property,
// which Qt keeps when it adds its own states at the showing.
void SetBeforeShowing(const QWidget& widget) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr) {
        return;
    }
    const auto window = static_cast<xcb_window_t>(widget.winId());
    const Atoms atoms(connection);
    std::vector<xcb_atom_t> states = States(connection, window, atoms.state);
    // Only missing atoms are appended, so showing the window again adds no duplicates, and states
    // set by others survive the replacing write below.
    for (const xcb_atom_t atom : {atoms.skipTaskBar, atoms.skipPager}) {
        if (std::find(states.begin(), states.end(), atom) == states.end()) {
            states.push_back(atom);
        }
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms.state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(states.size()), states.data());
    xcb_flush(connection);
}

// On screen: the window manager owns the states; it is asked.
void AskWhenShown(const QWidget& widget) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr) {
        return;
    }
    const auto window = static_cast<xcb_window_t>(widget.winId());
    const Atoms atoms(connection);
    const std::vector<xcb_atom_t> states = States(connection, window, atoms.state);
    // Exposes come repeatedly while the window is up; once the task bar atom is in place no
    // further message is sent.
    if (std::find(states.begin(), states.end(), atoms.skipTaskBar) != states.end()) {
        return;
    }
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atoms.state;
    message.data.data32[0] = 1; // add
    message.data.data32[1] = atoms.skipTaskBar;
    message.data.data32[2] = atoms.skipPager;
    message.data.data32[3] = 1; // from an application
    // Sent to the root window with the substructure masks, which is how a window manager receives
    // state requests; sending it to the window itself would not reach it.
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    // XCB buffers requests, so without the flush the message could wait until something else is
    // sent.
    xcb_flush(connection);
}

#else

void SetBeforeShowing(const QWidget&) {}
void AskWhenShown(const QWidget&) {}

#endif

} // namespace

TaskBarHint::TaskBarHint(QWidget& window) : QObject(&window), window_(window) {
    window_.installEventFilter(this);
}

bool TaskBarHint::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::Show) {
        // Sent before the window is mapped.
        if (!watchingHandle_ && window_.windowHandle() != nullptr) {
            // Expose events go to the QWindow, not to the widget, so the filter is needed there
            // too. The handle may not exist at construction, so it is hooked at the first Show
            // that finds one, and only once.
            window_.windowHandle()->installEventFilter(this);
            watchingHandle_ = true;
        }
        SetBeforeShowing(window_);
    } else if (event->type() == QEvent::Expose && window_.isVisible() &&
               window_.windowHandle() != nullptr && window_.windowHandle()->isExposed()) {
        AskWhenShown(window_);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace korvex
