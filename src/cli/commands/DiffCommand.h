#pragma once

#include "cli/commands/Subcommand.h"

#include <string>

namespace korvex::cli {

// korvex-cli diff OLD NEW: what changed between two archives, or between an
// archive and a folder of the files `extract --all` wrote from it. Blocks
// are paired by name (the k-th of a name with the k-th), and each is added,
// removed, changed or the same. Exit status as diff's: 0 the same, 1
// different, 2 trouble.
class DiffCommand {
public:
    struct Options {
        std::string oldPath;
        std::string newPath;
        bool json = false;
        bool stat = false;
        bool patch = false;
        bool moved = false;
    };

    static Subcommand Add(CLI::App& app);
    static int Run(const Options& options);

    static constexpr int Same = 0;
    static constexpr int Different = 1;
    static constexpr int Trouble = 2;
};

} // namespace korvex::cli
