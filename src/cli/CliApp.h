#pragma once

namespace korvex::cli {

// The command line of korvex-cli: parses it and runs one command.
//
//   korvex-cli list ARCHIVE [--json]
//   korvex-cli extract ARCHIVE [BLOCK|NAME|GLOB ...] [--all] [-o DIR]
//              [--overwrite=never|always|rename] [--buffer N]
//   korvex-cli cat ARCHIVE BLOCK|NAME
//   korvex-cli --help | --version
class CliApp {
public:
    // The exit status (see ExitCode).
    static int Run(int argc, char** argv);
};

} // namespace korvex::cli
