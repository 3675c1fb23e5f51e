#pragma once

namespace korvex::cli {

// Ctrl-C as the cancel flag: the first SIGINT only sets a flag, which the
// operations test after every piece, so the file being written is finished
// or dropped by the extraction itself. A second SIGINT ends the program at
// once, as the system would.
class Interrupt {
public:
    static void Install();
    static bool Requested();
};

} // namespace korvex::cli
