/*
 * Wraps the xcb requests that the window helpers make on Qt's own connection. Each request starts
 * from Get and gives up quietly, with zero, false or an empty list where a result is due, when
 * there is no connection. Requests that change something are flushed here, because xcb only queues
 * them; those that read wait for the server's reply, a round trip that atoms are spared by a
 * cache. Built without KORVEX_HAVE_XCB, the same functions exist as stubs with those same empty
 * results.
 */
#include "ui/x11/X11Connection.h"

#include <QGuiApplication>

#ifdef KORVEX_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#endif

namespace korvex {

#ifdef KORVEX_HAVE_XCB

namespace {

// Atoms belong to the server: a new connection (a new application object in
// the tests) starts a new cache.
struct AtomCache {
    xcb_connection_t* connection = nullptr;
    // The transparent std::less<> lets Atom look up a string_view without building a std::string
    // for each call.
    std::map<std::string, uint32_t, std::less<>> atoms;
};

AtomCache& Cache() {
    static AtomCache cache;
    return cache;
}

// Shared by SendToRoot and SendToClient: destination is where the event is delivered, window is
// the one it speaks about, and the two differ for requests to the window manager.
void Send(uint32_t destination, uint32_t eventMask, uint32_t window, const char* type,
          const std::array<uint32_t, 5>& data) {
    xcb_connection_t* connection = X11Connection::Get();
    if (connection == nullptr) {
        return;
    }
    xcb_client_message_event_t message;
    // Clears the fields not set below, so no leftover stack bytes go out with the event.
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    // Format 32 makes the 20 data bytes count as five 32-bit items, which matches the size of the
    // array.
    message.format = 32;
    message.window = window;
    message.type = X11Connection::Atom(type);
    for (size_t i = 0; i < data.size(); ++i) {
        message.data.data32[i] = data[i];
    }
    xcb_send_event(connection, 0, destination, eventMask, reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

} // namespace

xcb_connection_t* X11Connection::Get() {
    if (qGuiApp == nullptr) {
        return nullptr;
    }
    // Null when Qt runs on another platform plugin, such as Wayland, even though xcb was compiled
    // in.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

uint32_t X11Connection::Atom(const char* name) {
    xcb_connection_t* connection = Get();
    if (connection == nullptr) {
        return 0;
    }
    AtomCache& cache = Cache();
    if (cache.connection != connection) {
        cache.connection = connection;
        cache.atoms.clear();
    }
    if (const auto known = cache.atoms.find(std::string_view(name)); known != cache.atoms.end()) {
        return known->second;
    }
    // The 0 is only_if_exists: the server creates the atom if nobody has named it yet, so a valid
    // name gets an atom even when no other client uses it.
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const uint32_t atom = reply != nullptr ? reply->atom : uint32_t(XCB_ATOM_NONE);
    std::free(reply);
    // A failed request is not remembered, so the next call asks the server again.
    if (atom != XCB_ATOM_NONE) {
        cache.atoms.emplace(name, atom);
    }
    return atom;
}

uint32_t X11Connection::Root() {
    xcb_connection_t* connection = Get();
    if (connection == nullptr) {
        return 0;
    }
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

std::vector<uint32_t> X11Connection::Property(uint32_t window, const char* property,
                                              uint32_t type) {
    std::vector<uint32_t> items;
    xcb_connection_t* connection = Get();
    if (connection == nullptr) {
        return items;
    }
    // The first 0 leaves the property in place after reading. Offset and length count 32-bit
    // units, so at most 1024 items (4096 bytes) are read and a longer list is cut off there.
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, window, Atom(property), type, 0, 1024);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        // An unset property is answered with type None and format 0, and one of another type with
        // its real type and no data; both fail this test and leave the list empty.
        if (reply->type == type && reply->format == 32) {
            const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
            // The value length is in bytes: 12 bytes give 3 items.
            items.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
    }
    return items;
}

void X11Connection::SetProperty(uint32_t window, const char* property, uint32_t type,
                                const std::vector<uint32_t>& items) {
    xcb_connection_t* connection = Get();
    if (connection == nullptr) {
        return;
    }
    // Replaces the whole value, so a caller that wants to keep existing items must read them
    // first, as TaskBarHint does. The length is in items, not bytes, because the format is 32.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, Atom(property), type, 32,
                        static_cast<uint32_t>(items.size()), items.data());
    xcb_flush(connection);
}

void X11Connection::SendToRoot(uint32_t window, const char* type,
                               const std::array<uint32_t, 5>& data) {
    // With these masks the event goes to clients that selected either on the root; the window
    // manager holds the redirect one.
    Send(Root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT, window,
         type, data);
}

void X11Connection::SendToClient(uint32_t window, const char* type,
                                 const std::array<uint32_t, 5>& data) {
    // Without an event mask the message goes to the window's own client.
    Send(window, XCB_EVENT_MASK_NO_EVENT, window, type, data);
}

void X11Connection::Withdraw(uint32_t window) {
    xcb_connection_t* connection = Get();
    if (connection == nullptr) {
        return;
    }
    // Unmapping a window that is already unmapped produces no event, so the synthetic one below is
    // what still tells the window manager to let go of it.
    xcb_unmap_window(connection, window);
    xcb_unmap_notify_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_UNMAP_NOTIFY;
    // The event names the root as the window it is reported on, and the withdrawn window as its
    // subject.
    event.event = Root();
    event.window = window;
    event.from_configure = 0;
    xcb_send_event(connection, 0, Root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
}

uint32_t X11Connection::InputFocus() {
    xcb_connection_t* connection = Get();
    if (connection == nullptr) {
        return 0;
    }
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    // A failed reply reads the same as no focus at all.
    const uint32_t focus = reply != nullptr ? reply->focus : 0;
    std::free(reply);
    return focus;
}

bool X11Connection::OfWindowManager(uint32_t window) {
    xcb_connection_t* connection = Get();
    if (connection == nullptr || window == XCB_WINDOW_NONE) {
        return false;
    }
    const std::vector<uint32_t> check =
        Property(Root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
    // Without this property there is no manager window to compare with, so the answer is no.
    if (check.empty() || check.front() == XCB_WINDOW_NONE) {
        return false;
    }
    // A client's resource ids share the bits outside the server's id mask.
    const uint32_t client = ~xcb_get_setup(connection)->resource_id_mask;
    // With an id mask of 0x001fffff, 0x00a00007 and 0x00a0001c both reduce to 0x00a00000 and so
    // share a client, while 0x00c00007 belongs to another.
    return (window & client) == (check.front() & client);
}

void X11Connection::SetInputFocus(uint32_t window) {
    xcb_connection_t* connection = Get();
    if (connection == nullptr) {
        return;
    }
    // The current-time value makes the server use its own clock, so the request isn't dropped as
    // older than the last focus change.
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    xcb_flush(connection);
}

void X11Connection::Flush() {
    if (xcb_connection_t* connection = Get()) {
        xcb_flush(connection);
    }
}

#else

// Callers that test Get() for null take their path for other window systems here too, as
// MotifHints::Set does, and need no conditional compilation of their own.
xcb_connection_t* X11Connection::Get() {
    return nullptr;
}
uint32_t X11Connection::Atom(const char*) {
    return 0;
}
uint32_t X11Connection::Root() {
    return 0;
}
std::vector<uint32_t> X11Connection::Property(uint32_t, const char*, uint32_t) {
    return {};
}
void X11Connection::SetProperty(uint32_t, const char*, uint32_t, const std::vector<uint32_t>&) {}
void X11Connection::SendToRoot(uint32_t, const char*, const std::array<uint32_t, 5>&) {}
void X11Connection::SendToClient(uint32_t, const char*, const std::array<uint32_t, 5>&) {}
void X11Connection::Withdraw(uint32_t) {}
uint32_t X11Connection::InputFocus() {
    return 0;
}
bool X11Connection::OfWindowManager(uint32_t) {
    return false;
}
void X11Connection::SetInputFocus(uint32_t) {}
void X11Connection::Flush() {}

#endif

} // namespace korvex
