#pragma once

#include "ui/x11/WindowXEvents.h"

class QWidget;

namespace korvex {

// Keeps the keys with the owner while the window manager shows a secondary
// window that the program has already hidden again (a map request of a short
// operation's showing carried out late, until the window is withdrawn once
// more). The server gives that window the keyboard; Qt would then make the
// hidden window its focus window and hand it the keys, where none of them
// acts. Instead Qt never learns of that focus (nor of an activation message
// for the window, which Qt takes as one), and the keys the window receives
// meanwhile are addressed to the owner, where Qt delivers them as any other
// key (shortcuts included). On other window systems this does
// nothing. A child of the window.
class HiddenWindowKeys : public WindowXEvents {
    Q_OBJECT
public:
    explicit HiddenWindowKeys(QWidget& window);

protected:
    bool XEvent(void* event, std::uint32_t window) override;

private:
    // The server gave the hidden window the keyboard and Qt was not told.
    bool focusKept_ = false;
};

} // namespace korvex
