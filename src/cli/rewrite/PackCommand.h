#pragma once

#include "cli/commands/Subcommand.h"

#include <string>

namespace korvex::cli {

// korvex-cli pack MANIFEST -o NEW: the archive a manifest of extract
// --manifest describes, each block's data taken from its file as it is now,
// the offsets after a block whose size changed moved as replace moves them.
// The files must lie inside the manifest's folder unless allowOutside.
class PackCommand {
public:
    struct Options {
        std::string manifest;
        std::string output;
        bool overwrite = false;
        bool allowOutside = false;
    };

    static Subcommand Add(CLI::App& app);
    static int Run(const Options& options);
};

} // namespace korvex::cli
