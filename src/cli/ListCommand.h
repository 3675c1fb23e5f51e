#pragma once

#include "Subcommand.h"

#include <string>

namespace korvex::cli {

// korvex-cli list ARCHIVE [--json]: the blocks as a table of number, size
// and name, or as a JSON array of objects with block, name (UTF-8),
// name_bytes (hex), size, offset (data start) and end.
class ListCommand {
public:
    // Puts the command and its options on the parser.
    static Subcommand Add(CLI::App& app);

    static int Run(const std::string& archivePath, bool json);
};

} // namespace korvex::cli
