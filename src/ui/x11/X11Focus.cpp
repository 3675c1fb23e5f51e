/*
 * Asks the X server who has the keyboard and changes that, or what Qt believes of it, for one of
 * the program's windows. Without an X connection the queries answer false and the other calls
 * return at once.
 */
#include "ui/x11/X11Focus.h"

#include "ui/x11/X11Connection.h"

#include <QWidget>

namespace korvex {

bool X11Focus::Holds(const QWidget& window) {
    // The handle is tested before winId() is called, since winId() makes a native window for a
    // widget that has none.
    if (X11Connection::Get() == nullptr || window.windowHandle() == nullptr) {
        return false;
    }
    return X11Connection::InputFocus() == static_cast<uint32_t>(window.winId());
}

bool X11Focus::Unowned() {
    if (X11Connection::Get() == nullptr) {
        return false;
    }
    // Asked once, so that the tests below all judge the same answer.
    const uint32_t focus = X11Connection::InputFocus();
    return focus == 0 /* None */ || focus == 1 /* PointerRoot */ ||
           focus == X11Connection::Root() || X11Connection::OfWindowManager(focus);
}

void X11Focus::Give(const QWidget& window) {
    if (X11Connection::Get() == nullptr || window.windowHandle() == nullptr) {
        return;
    }
    X11Connection::SetInputFocus(static_cast<uint32_t>(window.winId()));
}

void X11Focus::Announce(const QWidget& window) {
    if (X11Connection::Get() == nullptr || window.windowHandle() == nullptr) {
        return;
    }
    // From a pager, sent to the window itself: this is no request to the
    // window manager.
    X11Connection::SendToClient(static_cast<uint32_t>(window.winId()), "_NET_ACTIVE_WINDOW",
                                {2, 0, 0, 0, 0});
}

} // namespace korvex
