#pragma once

#include "cli/commands/DiffCommand.h"

#include "operations/compare/DiffResult.h"

#include <functional>
#include <string>

namespace korvex::cli {

// Writes a comparison to standard output: a line per added, removed and
// changed entry ("+ NAME (block N, SIZE)", "- ...", "~ NAME (block N → M, OLD
// SIZE → NEW SIZE)"), moved ones with --moved ("= ..."), unified diffs of
// changed texts with -p, then the summary; or one JSON object.
class DiffPrinter {
public:
    // Texts of -p are read through readText (false when an entry cannot be
    // read; the diff is then left out with a message). False when a write
    // failed.
    using ReadText =
        std::function<bool(const DiffLine& line, std::string& oldText, std::string& newText)>;
    static bool Text(const DiffResult& result, const DiffCommand::Options& options,
                     const std::string& oldLabel, const std::string& newLabel, const ReadText& read,
                     bool& trouble);
    static bool Json(const DiffResult& result, const DiffCommand::Options& options);

    // The summary line: "1 added, 0 removed, 2 changed, 10 same".
    static std::string Summary(const DiffResult& result, bool moved);
};

} // namespace korvex::cli
