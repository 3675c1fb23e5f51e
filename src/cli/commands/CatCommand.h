#pragma once

#include "cli/commands/Subcommand.h"

#include <cstdint>
#include <string>

namespace korvex::cli {

// korvex-cli cat ARCHIVE BLOCK|NAME: the data bytes of one block to standard
// output, read through the same reader and range checks as an extraction.
class CatCommand {
public:
    // Puts the command and its options on the parser.
    static Subcommand Add(CLI::App& app);

    static int Run(const std::string& archivePath, const std::string& block);

    // The bytes moved per step, between two looks at Ctrl-C.
    static constexpr int32_t PieceSize = 1024 * 1024;
};

} // namespace korvex::cli
