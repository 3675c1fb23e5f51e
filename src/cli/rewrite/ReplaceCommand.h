#pragma once

#include "cli/commands/Subcommand.h"

#include <string>
#include <vector>

namespace korvex::cli {

// korvex-cli replace ARCHIVE -o NEW BLOCK=FILE...: a new archive that is
// ARCHIVE with the named blocks' data taken from the files, the offsets after
// them moved, everything else copied as it is. ARCHIVE is only read.
// --convert BLOCK=FILE takes a PNG or WAV file converted into the block's own
// format first (media/encode/BlockEncoder).
class ReplaceCommand {
public:
    struct Options {
        std::string archive;
        std::string output;
        std::vector<std::string> replacements; // BLOCK=FILE
        std::vector<std::string> conversions;  // --convert BLOCK=FILE
        bool overwrite = false;
    };

    static Subcommand Add(CLI::App& app);
    static int Run(const Options& options);
};

} // namespace korvex::cli
