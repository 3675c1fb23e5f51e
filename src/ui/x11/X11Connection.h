#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct xcb_connection_t;

namespace korvex {

// The program's own connection to the X server, when it runs on one, with
// the atoms it names interned once each. Every call does nothing (or gives
// nothing) on other window systems.
class X11Connection {
public:
    // The connection, or nullptr when the program does not run on X11.
    static xcb_connection_t* Get();
    // The atom of the name, interned on first use; 0 off X11.
    static uint32_t Atom(const char* name);
    // The root window of the first screen; 0 off X11.
    static uint32_t Root();

    // A window's property of 32-bit items of the given type (an atom list, a
    // cardinal list); empty when it is not set.
    static std::vector<uint32_t> Property(uint32_t window, const char* property, uint32_t type);
    static void SetProperty(uint32_t window, const char* property, uint32_t type,
                            const std::vector<uint32_t>& items);
    // A client message of 32-bit items about window: to the root window, as a
    // request to the window manager (EWMH), or to the window's own client.
    static void SendToRoot(uint32_t window, const char* type, const std::array<uint32_t, 5>& data);
    static void SendToClient(uint32_t window, const char* type,
                             const std::array<uint32_t, 5>& data);
    // Takes a mapped window off the screen as hiding it does (ICCCM: unmap
    // and tell the window manager with a synthetic UnmapNotify).
    static void Withdraw(uint32_t window);
    // The window that holds the X input focus (0 for none, 1 for
    // PointerRoot); 0 off X11.
    static uint32_t InputFocus();
    // Whether the window was made by the window manager (its frames, its
    // own focus window): by the client that made its check window
    // (_NET_SUPPORTING_WM_CHECK); false when no such manager runs.
    static bool OfWindowManager(uint32_t window);
    // Gives the X input focus to a viewable window at once, reverting to its
    // parent when it goes.
    static void SetInputFocus(uint32_t window);
    // Sends what is queued.
    static void Flush();
};

} // namespace korvex
