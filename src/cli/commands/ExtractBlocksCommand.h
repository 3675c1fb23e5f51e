#pragma once

#include "cli/commands/ExtractOptions.h"
#include "cli/commands/Subcommand.h"

namespace korvex::cli {

// korvex-cli extract: the chosen blocks (or all) into a folder through the
// batch extraction, each file written by ExtractBlock, with the progress line
// on a terminal and a summary line on standard output.
class ExtractBlocksCommand {
public:
    // Puts the command and its options on the parser.
    static Subcommand Add(CLI::App& app);

    static int Run(const ExtractOptions& options);
};

} // namespace korvex::cli
