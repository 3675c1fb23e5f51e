#pragma once

namespace korvex {

// What the main window's commands offer, worked out in one place from the
// state they depend on. frmMain recomputes it whenever any input changes
// (an operation starts or ends, a load lists rows or fails, the current row
// or the selection moves, the popup looks at a row) and sets every control
// from it; nothing else enables or disables a command.
struct CommandStates {
    // How the last load ended, as the operation reported it: rows listed
    // (also when it was cancelled part way), or failed.
    enum class Load { None, Listed, Failed };

    struct Inputs {
        bool busy = false;
        Load lastLoad = Load::None;
        // "View block as text..." as the popup set it for its row.
        bool viewAllowed = false;
        int rows = 0;
        // The row the single-block commands act on, and the selected rows.
        bool hasCurrentRow = false;
        int selectedRows = 0;
        // "Extract block as PNG/WAV...": the popup's row holds a picture, a
        // palette, a sound or a Smacker video.
        bool convertAllowed = false;
    };

    bool go = false;   // "Go"
    bool path = false; // the path list
    bool extract = false;
    bool view = false;
    bool extractAll = false;
    bool extractSelected = false;
    bool viewHex = false;
    // "Preview block...", Enter and a double click on a row.
    bool preview = false;
    // "Find next" in the find window, F3 and Shift+F3.
    bool find = false;
    // Ctrl+O.
    bool open = false;
    // "Find in blocks...", Ctrl+Shift+F, and the find window's "Find".
    bool findInBlocks = false;
    // "Extract block as PNG/WAV...".
    bool extractConverted = false;

    bool operator==(const CommandStates&) const = default;

    static CommandStates Derive(const Inputs& in);
};

} // namespace korvex
