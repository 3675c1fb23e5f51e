#pragma once

#include <functional>

namespace CLI {
class App;
}

namespace korvex::cli {

// One command of korvex-cli as the parser sees it: the subcommand that its
// Add function put on the parser, and what runs it once the command line has
// been parsed. Each command adds its own options, so a new command is a file
// of its own and one line in CliApp.
struct Subcommand {
    CLI::App* command = nullptr;
    // Checks that the parser cannot express; throws CLI::ValidationError.
    std::function<void()> validate;
    // The exit status (see ExitCode).
    std::function<int()> run;
};

} // namespace korvex::cli
