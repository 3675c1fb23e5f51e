#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace korvex::cli {

// What the parser knows of korvex-cli's commands, read back from it, so that
// the manual page and the shell completion are written from the same table
// as --help and cannot drift from it.
struct OptionTable {
    struct Option {
        std::vector<std::string> names; // "-o", "--output"; empty for a positional
        std::string positional;         // "ARCHIVE"; empty for an option
        std::string value;              // "TEXT", "INT"; empty for a flag
        std::vector<std::string> choices;
        std::string condition; // what the type name says beyond the value: "INT in [1 - 9]"
        std::string defaultValue;
        std::string description;
        std::vector<std::string> excludes; // the other options' display names
        bool required = false;
        bool repeats = false;
    };
    struct Command {
        std::string name;
        std::string description;
        std::vector<Option> options; // positionals first, in their order, then the options
    };

    std::vector<Option> global; // --help, --version
    std::vector<Command> commands;

    static OptionTable Of(const CLI::App& app);
};

} // namespace korvex::cli
