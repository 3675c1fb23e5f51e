#pragma once

namespace korvex::cli {

// The signals of korvex-cli. SIGINT, SIGTERM and SIGHUP only set a flag,
// which the operations test after every piece, so the file being written is
// finished or dropped by the extraction itself (its temporary file removed);
// the program then exits with 128 + the signal's number (130, 143, 129). A
// second one of them ends the program at once, as the system would.
// SIGPIPE and SIGXFSZ are ignored, so a closed pipe or the file size limit
// makes the write fail (EPIPE, EFBIG) and the failure is reported like any
// other.
class Interrupt {
public:
    static void Install();
    static bool Requested();
    // The signal that asked to stop, 0 when none did.
    static int Signal();
    // 128 + Signal().
    static int ExitStatus();
};

} // namespace korvex::cli
