#pragma once

#include "cli/BlockSelection.h"
#include "cli/commands/Subcommand.h"

#include <cstdint>
#include <string>

namespace korvex::cli {

// korvex-cli grep [OPTIONS] PATTERN ARCHIVE [BLOCK...]: searches the data of
// every block (or the chosen ones) for a fixed string, a regular expression
// or hex bytes, and prints each match as NAME:OFFSET:context, the name as
// `extract --all` names the block's file. Exit status as grep's: 0 a match,
// 1 none, 2 an error (a damaged block is reported and the search goes on).
class GrepCommand {
public:
    enum class Output { Lines, Count, Names };
    enum class Format { Text, Json, JsonLines };

    struct Options {
        std::string pattern;
        std::string archive;
        BlockSelection selection;
        bool regex = false;
        bool fixed = false;
        bool hex = false;
        bool ignoreCase = false;
        std::string encoding = "all";
        bool encodingGiven = false;
        Output output = Output::Lines;
        int64_t maxCount = 0; // 0: no limit
        Format format = Format::Text;
        bool hexOffsets = false;
    };

    static Subcommand Add(CLI::App& app);
    static int Run(const Options& options);

    // The exit statuses of grep.
    static constexpr int Matched = 0;
    static constexpr int NoMatch = 1;
    static constexpr int Trouble = 2;
};

} // namespace korvex::cli
