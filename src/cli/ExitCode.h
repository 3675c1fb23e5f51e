#pragma once

namespace korvex::cli {

// The exit statuses of korvex-cli.
enum ExitCode : int {
    ExitOk = 0,           // everything asked for was done
    ExitFailed = 1,       // a block (or the archive) failed; the other blocks were still done
    ExitUsage = 2,        // the command line was wrong
    ExitInterrupted = 130 // Ctrl-C (SIGINT) cancelled the work at the next piece; SIGTERM
                          // gives 143, SIGHUP 129 (see Interrupt)
};

} // namespace korvex::cli
