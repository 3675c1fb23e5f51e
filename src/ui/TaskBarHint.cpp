/*
 * Adds the two skip states to a window's _NET_WM_STATE property before the window is mapped. The
 * present list is read, missing atoms are appended, and the whole list is written back. Built
 * without XCB, the call does nothing.
 */
#include "TaskBarHint.h"

#include <QGuiApplication>
#include <QWidget>

#ifdef KORVEX_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>
#endif

namespace korvex {

#ifdef KORVEX_HAVE_XCB

namespace {

// A failed request gives XCB_ATOM_NONE, which the caller tests for. xcb allocates the reply with
// malloc and leaves freeing it to the caller; free() accepts null.
xcb_atom_t Intern(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(
        connection, 0, static_cast<uint16_t>(std::char_traits<char>::length(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

void TaskBarHint::SkipTaskBar(QWidget& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // A shown window's state belongs to the window manager; this is for the
    // time before the window is mapped.
    if (x11 == nullptr || x11->connection() == nullptr || window.isVisible()) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    // winId() creates the native window if there is none yet, so the property has a window to go
    // on before the first showing.
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t state = Intern(connection, "_NET_WM_STATE");
    const xcb_atom_t wanted[] = {Intern(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                 Intern(connection, "_NET_WM_STATE_SKIP_PAGER")};
    if (state == XCB_ATOM_NONE) {
        return;
    }
    // Keep what is there: Qt adds its own states to it when it shows the window.
    std::vector<xcb_atom_t> atoms;
    // The length counts 32-bit units, so this reads up to 1024 atoms.
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 1024);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        if (reply->type == XCB_ATOM_ATOM && reply->format == 32) {
            const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            // The length is in bytes, four to an atom: 8 bytes are 2 atoms.
            atoms.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
    }
    for (const xcb_atom_t atom : wanted) {
        // Skipping atoms already listed keeps the property from growing when this runs before
        // every showing.
        if (atom != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), atom) == atoms.end()) {
            atoms.push_back(atom);
        }
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(atoms.size()), atoms.data());
    // xcb buffers requests; the flush sends the change now.
    xcb_flush(connection);
}

#else

void TaskBarHint::SkipTaskBar(QWidget&) {}

#endif

} // namespace korvex
