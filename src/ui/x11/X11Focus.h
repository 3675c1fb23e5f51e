#pragma once

class QWidget;

namespace korvex {

// The keyboard focus as the X server sees it, beside Qt's idea of it. Qt
// learns of focus changes from the focus events the server sends; when a
// window is activated by the window manager only after it was hidden again,
// the events can leave Qt's focus with the hidden window while the server
// gives the keys to another, and no key reaches a widget. On other window
// systems both calls do nothing.
class X11Focus {
public:
    // Whether the X server gives the keyboard to this top-level window.
    static bool Holds(const QWidget& window);
    // Whether no program's window holds the keyboard: the window that held
    // it went and the server gave it to the root window (or to none), or the
    // window manager keeps it with one of its own windows meanwhile.
    static bool Unowned();
    // Gives the keyboard to the (shown) window through the X server at once,
    // not through the window manager; for moving it between the program's
    // own windows only.
    static void Give(const QWidget& window);
    // Makes Qt take the window as focused, as when the window manager
    // activates it (_NET_ACTIVE_WINDOW sent to the window itself).
    static void Announce(const QWidget& window);
};

} // namespace korvex
