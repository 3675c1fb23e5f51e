#pragma once

#include "cli/BlockSelection.h"
#include "cli/commands/Subcommand.h"

#include <string>

namespace korvex::cli {

// korvex-cli list ARCHIVE [BLOCK...] [--json | --jsonl]: the blocks (all, or
// those the selection chooses) as a table of number, size and name, as a
// JSON array of objects with block, name (UTF-8), name_bytes (hex), size,
// offset (data start) and end, or as one such object per line.
class ListCommand {
public:
    enum class Format { Table, Json, JsonLines };

    struct Options {
        std::string archive;
        BlockSelection selection;
        Format format = Format::Table;
    };

    // Puts the command and its options on the parser.
    static Subcommand Add(CLI::App& app);

    static int Run(const Options& options);
};

} // namespace korvex::cli
