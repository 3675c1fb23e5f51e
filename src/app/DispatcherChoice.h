#pragma once

namespace korvex {

// Which event loop the program runs on. Called before the QApplication is
// made, since Qt picks its event dispatcher when it starts.
class DispatcherChoice {
public:
    // Selects Qt's own Unix event dispatcher instead of the GLib one.
    static void Apply();
};

} // namespace korvex
