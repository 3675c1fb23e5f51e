/*
 * Drives a running X display for the desktop tests as a user, a pager and an onlooker would. Keys,
 * buttons and pointer motion are faked through XTEST, requests to the window manager go out as
 * client messages to the root window, and answers are read from window properties and geometry.
 * All of it runs over one Xlib connection of its own, display_, which the methods need open. Where
 * input or a message ends in XSync, the server has processed it on return, but the program or
 * window manager it was meant for may not have reacted yet, so tests poll afterwards.
 */
#include "XServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>
#include <vector>

namespace korvex::test {

namespace {

// The 32-bit items of a property, or nothing.
std::vector<long> Property(Display* display, Window window, ::Atom property, ::Atom type) {
    ::Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<long> items;
    // Reads at most 64 items. A missing property, or one of another type, still returns Success
    // but with a count of 0, so callers see an empty vector for both.
    if (XGetWindowProperty(display, window, property, 0, 64, False, type, &actualType, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
        if (format == 32) {
            // Xlib hands out 32-bit items as an array of long, even where long has 64 bits;
            // reading them as 32-bit integers would split every item in two there.
            const long* values = reinterpret_cast<const long*>(data);
            items.assign(values, values + count);
        }
        XFree(data);
    }
    return items;
}

} // namespace

XServer::XServer() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) {
        std::fprintf(stderr, "XServer: cannot open the display\n");
        return;
    }
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "XServer: the X server has no XTEST extension\n");
    }
}

XServer::~XServer() {
    if (display_ != nullptr) {
        // The probe exists once SyncWithWindowManager has run, and has to go while the connection
        // is still open.
        if (probe_ != 0) {
            XDestroyWindow(display_, probe_);
        }
        XCloseDisplay(display_);
    }
}

unsigned long XServer::Intern(const char* name) {
    // False creates an atom that is not there yet, so an unknown name gives an atom that matches
    // nothing rather than None.
    return XInternAtom(display_, name, False);
}

void XServer::Key(const char* keysym, const char* modifier) {
    const KeyCode key = XKeysymToKeycode(display_, XStringToKeysym(keysym));
    const KeyCode held =
        modifier != nullptr ? XKeysymToKeycode(display_, XStringToKeysym(modifier)) : KeyCode(0);
    // Checked before the modifier goes down, so that an unknown key leaves no modifier held for
    // the input that follows.
    if (key == 0) {
        std::fprintf(stderr, "XServer: no key for %s\n", keysym);
        return;
    }
    if (held != 0) {
        XTestFakeKeyEvent(display_, held, True, CurrentTime);
    }
    XTestFakeKeyEvent(display_, key, True, CurrentTime);
    XTestFakeKeyEvent(display_, key, False, CurrentTime);
    if (held != 0) {
        XTestFakeKeyEvent(display_, held, False, CurrentTime);
    }
    XSync(display_, False);
}

// The second modifier encloses the whole stroke: second down, modifier down, key down and up,
// modifier up, second up.
void XServer::Key(const char* keysym, const char* modifier, const char* second) {
    const KeyCode held = XKeysymToKeycode(display_, XStringToKeysym(second));
    if (held != 0) {
        XTestFakeKeyEvent(display_, held, True, CurrentTime);
    }
    Key(keysym, modifier);
    if (held != 0) {
        XTestFakeKeyEvent(display_, held, False, CurrentTime);
    }
    XSync(display_, False);
}

// Suits lower-case letters and digits, which are their own keysym names. A dot, for one, is named
// "period", and no Shift is pressed for a capital.
void XServer::Type(const char* text) {
    for (const char* c = text; *c != '\0'; ++c) {
        const char name[2] = {*c, '\0'};
        Key(name);
    }
}

void XServer::MoveTo(QPoint global) {
    XTestFakeMotionEvent(display_, DefaultScreen(display_), global.x(), global.y(), CurrentTime);
    XSync(display_, False);
}

void XServer::Click(QPoint global, int button, const char* modifier) {
    // A faked button event carries no position: it lands wherever the pointer is, so the move
    // comes first.
    MoveTo(global);
    const KeyCode held =
        modifier != nullptr ? XKeysymToKeycode(display_, XStringToKeysym(modifier)) : KeyCode(0);
    if (held != 0) {
        XTestFakeKeyEvent(display_, held, True, CurrentTime);
    }
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), True, CurrentTime);
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), False, CurrentTime);
    if (held != 0) {
        XTestFakeKeyEvent(display_, held, False, CurrentTime);
    }
    XSync(display_, False);
}

// Half a click, for drags: press, MoveTo, release. A button pressed here stays down until a second
// call lets it go.
void XServer::Button(int button, bool down) {
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), down ? True : False, CurrentTime);
    XSync(display_, False);
}

XServer::WmState XServer::StateOf(uintptr_t window) {
    const ::Atom wmState = Intern("WM_STATE");
    const std::vector<long> state = Property(display_, window, wmState, wmState);
    if (state.empty()) {
        return WmState::Withdrawn;
    }
    // The first item is the state number and is cast as it stands, so WmState has to keep the
    // protocol's numbers (0 withdrawn, 1 normal, 3 iconic).
    return static_cast<WmState>(state.front());
}

bool XServer::Viewable(uintptr_t window) {
    XWindowAttributes attributes;
    // IsViewable also needs every ancestor mapped: a window mapped inside a hidden frame does not
    // count.
    return XGetWindowAttributes(display_, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

bool XServer::HasNetState(uintptr_t window, const char* atom) {
    const std::vector<long> states = Property(display_, window, Intern("_NET_WM_STATE"), XA_ATOM);
    const long wanted = static_cast<long>(Intern(atom));
    for (const long state : states) {
        if (state == wanted) {
            return true;
        }
    }
    return false;
}

// False both when the action is not listed and when the window has no list at all;
// HasAllowedActions tells the two apart.
bool XServer::Allows(uintptr_t window, const char* action) {
    const std::vector<long> actions =
        Property(display_, window, Intern("_NET_WM_ALLOWED_ACTIONS"), XA_ATOM);
    const long wanted = static_cast<long>(Intern(action));
    for (const long allowed : actions) {
        if (allowed == wanted) {
            return true;
        }
    }
    return false;
}

bool XServer::HasAllowedActions(uintptr_t window) {
    return !Property(display_, window, Intern("_NET_WM_ALLOWED_ACTIONS"), XA_ATOM).empty();
}

std::vector<long> XServer::Items(uintptr_t window, const char* property, const char* type) {
    return Property(display_, window, Intern(property), Intern(type));
}

// Read from the root window, whose image includes the windows visible above it. The mask drops the
// top byte, so 0xff336699 gives 0x336699. A result of 0 is either black or a failed read.
uint32_t XServer::PixelAt(QPoint global) {
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), global.x(), global.y(), 1, 1,
                              AllPlanes, ZPixmap);
    if (image == nullptr) {
        return 0;
    }
    const auto pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0) & 0xffffff);
    XDestroyImage(image);
    return pixel;
}

QString XServer::WindowManager() {
    const std::vector<long> check = Property(display_, DefaultRootWindow(display_),
                                             Intern("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW);
    if (check.empty()) {
        return {};
    }
    ::Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    QString name;
    // Property() keeps 32-bit items alone and would drop this 8-bit text. The length is still
    // counted in 32-bit units, so 64 allows 256 bytes, while count comes back in bytes.
    if (XGetWindowProperty(display_, static_cast<Window>(check.front()), Intern("_NET_WM_NAME"), 0,
                           64, False, Intern("UTF8_STRING"), &actualType, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        name =
            QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count));
        XFree(data);
    }
    return name;
}

QRect XServer::ClientRect(uintptr_t window) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, window, &attributes) == 0) {
        return {};
    }
    int x = 0;
    int y = 0;
    Window child = None;
    // The position in the attributes is relative to the parent, which is the frame once a window
    // manager has reparented the window; translating the window's own origin gives screen
    // coordinates.
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

QRect XServer::FrameRect(uintptr_t window) {
    const QRect client = ClientRect(window);
    const std::vector<long> extents =
        Property(display_, window, Intern("_NET_FRAME_EXTENTS"), XA_CARDINAL);
    // Without the four extents the client area stands for the frame. With extents 1, 1, 20, 1 a
    // client at 100,100 of 400x300 gives a frame at 99,80 of 402x321.
    if (extents.size() != 4) {
        return client;
    }
    // left, right, top, bottom
    return client.adjusted(static_cast<int>(-extents[0]), static_cast<int>(-extents[2]),
                           static_cast<int>(extents[1]), static_cast<int>(extents[3]));
}

QRect XServer::RootRect() {
    return {0, 0, DisplayWidth(display_, DefaultScreen(display_)),
            DisplayHeight(display_, DefaultScreen(display_))};
}

void XServer::RequestMap(uintptr_t window) {
    XMapWindow(display_, window);
    XSync(display_, False);
}

// For a window not yet mapped: one that is mapped already sends no MapNotify, so the call waits
// out its time and returns false.
bool XServer::MapAndWait(uintptr_t window, int milliseconds) {
    // This connection's own MapNotify tells when the server has mapped it.
    XSelectInput(display_, window, StructureNotifyMask);
    XMapWindow(display_, window);
    XFlush(display_);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    bool mapped = false;
    while (!mapped && std::chrono::steady_clock::now() < deadline) {
        XEvent event;
        if (XCheckTypedWindowEvent(display_, window, MapNotify, &event)) {
            mapped = true;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    XSelectInput(display_, window, NoEventMask);
    // The sync brings in whatever was sent before the mask was cleared, and the loop then discards
    // it. A MapNotify left in the queue would be taken by a later call for its own.
    XSync(display_, False);
    XEvent rest;
    while (XCheckWindowEvent(display_, window, StructureNotifyMask, &rest)) {
    }
    return mapped;
}

uintptr_t XServer::FocusedWindow() {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return focus;
}

// Makes a round trip through the window manager by asking it for the frame extents of a small,
// never mapped window. Its reply shows that it is running and has got as far as this request;
// false means none came in time.
bool XServer::SyncWithWindowManager(int milliseconds) {
    const Window root = DefaultRootWindow(display_);
    if (probe_ == 0) {
        probe_ = XCreateSimpleWindow(display_, root, 0, 0, 1, 1, 0, 0, 0);
    }
    const ::Atom extents = Intern("_NET_FRAME_EXTENTS");
    // The probe is reused, so the previous reply must go first, or it would pass for the new one.
    XDeleteProperty(display_, probe_, extents);
    SendToRoot(probe_, "_NET_REQUEST_FRAME_EXTENTS", {0, 0, 0, 0, 0});
    for (int waited = 0; waited < milliseconds; waited += 5) {
        if (Property(display_, probe_, extents, XA_CARDINAL).size() == 4) {
            return true;
        }
        usleep(5000);
    }
    return false;
}

// Descends from the root through the mapped child under the point, typically frame, then client,
// then any inner window, until there is no further child. Over bare background it returns the root
// itself.
uintptr_t XServer::WindowAt(QPoint global) {
    const Window root = DefaultRootWindow(display_);
    Window window = root;
    for (;;) {
        int x = 0;
        int y = 0;
        Window child = None;
        if (XTranslateCoordinates(display_, root, window, global.x(), global.y(), &x, &y, &child) ==
                0 ||
            child == None) {
            return window;
        }
        window = child;
    }
}

void XServer::SendToRoot(uintptr_t window, const char* type, const long (&data)[5]) {
    XEvent event{};
    // Names the window the request is about; the message itself goes to the root, where the mask
    // below delivers it to the window manager.
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = Intern(type);
    event.xclient.format = 32;
    for (int i = 0; i < 5; ++i) {
        event.xclient.data.l[i] = data[i];
    }
    XSendEvent(display_, DefaultRootWindow(display_), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display_, False);
}

void XServer::RequestIconify(uintptr_t window) {
    SendToRoot(window, "WM_CHANGE_STATE", {IconicState, 0, 0, 0, 0});
}

void XServer::RequestClose(uintptr_t window) {
    // Source 2: a pager or task bar, which window managers always obey.
    SendToRoot(window, "_NET_CLOSE_WINDOW", {CurrentTime, 2, 0, 0, 0});
}

void XServer::RequestActivate(uintptr_t window) {
    // Source and time stand in the opposite order to _NET_CLOSE_WINDOW: here the 2 for a pager
    // comes first.
    SendToRoot(window, "_NET_ACTIVE_WINDOW", {2, CurrentTime, 0, 0, 0});
}

void XServer::RequestClientSize(uintptr_t window, int width, int height) {
    // Gravity 0 (the window's own), width and height given, source 2.
    const long flags = (1L << 10) | (1L << 11) | (2L << 12);
    // The flags come to 0x2c00. The bits for x and y (8 and 9) are not set, so the two zeros are
    // ignored and do not ask for a move to the corner.
    SendToRoot(window, "_NET_MOVERESIZE_WINDOW", {flags, 0, 0, width, height});
}

} // namespace korvex::test
