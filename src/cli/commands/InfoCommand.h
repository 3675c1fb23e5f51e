#pragma once

#include "cli/commands/Subcommand.h"

#include <string>

namespace korvex::cli {

// korvex-cli info ARCHIVE [--json]: the block count, the archive's size, the
// data bytes of all blocks and the problems found (see ArchiveProblems), as
// text or as one JSON object {blocks, file_size, data_bytes, problems: [{kind,
// blocks, text}, ...]}. Exit 0 whenever the directory could be read.
class InfoCommand {
public:
    // Puts the command and its options on the parser.
    static Subcommand Add(CLI::App& app);

    static int Run(const std::string& archivePath, bool json);
};

} // namespace korvex::cli
