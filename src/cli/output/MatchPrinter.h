#pragma once

#include "cli/commands/GrepCommand.h"

#include "operations/search/SearchMatch.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace korvex::cli {

// Writes grep's results to standard output: a line per match
// (NAME:OFFSET:context), per block (NAME:COUNT, or NAME), or the same as
// JSON objects, an array or a line each.
class MatchPrinter {
public:
    MatchPrinter(GrepCommand::Output output, GrepCommand::Format format, bool hexOffsets);

    // One block's matches under name (the file name `extract` gives it).
    void Block(const std::string& name, const BlockMatches& matches);
    // Closes the array; false when a write failed.
    bool Finish();

    // The bytes as text for a terminal: Windows-1252 decoded to UTF-8, a
    // control byte shown as '.'.
    static std::string Shown(std::string_view bytes);

private:
    void Object(const std::string& json);

    GrepCommand::Output output_;
    GrepCommand::Format format_;
    bool hexOffsets_;
    bool first_ = true;
    std::string line_;
};

} // namespace korvex::cli
