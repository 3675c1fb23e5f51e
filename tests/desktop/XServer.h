#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

// Xlib's Display, kept out of the tests' headers: its macros clash with Qt.
struct _XDisplay;

namespace korvex::test {

// A second connection to the test session's X server, beside the program's
// own: real input through the XTEST extension, as a user's keyboard and
// mouse give it, and the window state as the server and the window manager
// hold it.
class XServer {
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool IsOpen() const { return display_ != nullptr; }

    // Presses and releases a key by its X key-sym name ("Down", "Return",
    // "Menu", "space", "a"), holding the modifiers named ("Shift_L",
    // "Control_L", "Alt_L") meanwhile. Returns once the server has taken it.
    void Key(const char* keysym, const char* modifier = nullptr);
    // With two modifiers held (Ctrl+Shift+F).
    void Key(const char* keysym, const char* modifier, const char* second);
    // Types letters and digits, one key each.
    void Type(const char* text);
    void MoveTo(QPoint global);
    // Button 1 is the left one; 4 and 5 turn the wheel. The modifier named
    // is held meanwhile, as in Key.
    void Click(QPoint global, int button = 1, const char* modifier = nullptr);
    // A button pressed or released where the pointer is, for a drag.
    void Button(int button, bool down);

    // ICCCM WM_STATE: 0 withdrawn (or none), 1 normal, 3 iconic.
    enum class WmState { Withdrawn = 0, Normal = 1, Iconic = 3 };
    WmState StateOf(uintptr_t window);
    bool Viewable(uintptr_t window);
    // Whether _NET_WM_STATE holds the named atom ("_NET_WM_STATE_SKIP_TASKBAR").
    bool HasNetState(uintptr_t window, const char* atom);
    // Whether the window manager's _NET_WM_ALLOWED_ACTIONS for the window
    // holds the named action ("_NET_WM_ACTION_MINIMIZE"), and whether the
    // window manager sets that property at all.
    bool Allows(uintptr_t window, const char* action);
    bool HasAllowedActions(uintptr_t window);
    // The 32-bit items of a property of the given type ("CARDINAL",
    // "_MOTIF_WM_HINTS"); empty when it is not set.
    std::vector<long> Items(uintptr_t window, const char* property, const char* type);
    // The colour (0xRRGGBB) the screen shows at a point, as the user sees it
    // (with a compositing window manager: what it composed).
    uint32_t PixelAt(QPoint global);
    // The window manager's name (_NET_WM_NAME of its check window).
    QString WindowManager();
    // The client area in root coordinates, and the outer rectangle: the
    // client area widened by the window manager's _NET_FRAME_EXTENTS.
    QRect ClientRect(uintptr_t window);
    QRect FrameRect(uintptr_t window);
    QRect RootRect();
    // The window holding the X input focus.
    uintptr_t FocusedWindow();
    // Returns once the window manager has handled everything sent to it
    // before: it answers a _NET_REQUEST_FRAME_EXTENTS for a window of this
    // connection's own, which it handles in turn. A map the program asked
    // for and then withdrew again is carried out and undone by then. False
    // when no answer came within the time.
    bool SyncWithWindowManager(int milliseconds = 2000);
    // The innermost window the server has on top at a point of the screen:
    // what a click or the resting pointer there reaches.
    uintptr_t WindowAt(QPoint global);

    // Asks the window manager, as a task bar or pager does: iconify
    // (WM_CHANGE_STATE), close (_NET_CLOSE_WINDOW), activate
    // (_NET_ACTIVE_WINDOW), resize the client area
    // (_NET_MOVERESIZE_WINDOW, size only).
    void RequestIconify(uintptr_t window);
    void RequestClose(uintptr_t window);
    // Activates (and restores) a window, as a click on its task-bar entry.
    void RequestActivate(uintptr_t window);
    void RequestClientSize(uintptr_t window, int width, int height);
    // Asks for a window to be mapped, as its own client does when it shows
    // it: with a window manager, a map request that it carries out.
    void RequestMap(uintptr_t window);
    // The same, and waits until the window manager has carried it out: the
    // server has mapped the window (at most the given time), however soon
    // the program takes it off again. Returns whether it was mapped.
    bool MapAndWait(uintptr_t window, int milliseconds = 5000);

private:
    unsigned long Intern(const char* name);
    void SendToRoot(uintptr_t window, const char* type, const long (&data)[5]);

    _XDisplay* display_ = nullptr;
    unsigned long probe_ = 0; // an unmapped window of its own, for SyncWithWindowManager
};

} // namespace korvex::test
