#pragma once

#include "format/BlockTables.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvex::cli {

// Turns the block arguments of the command line into block numbers. An
// argument of digits only is a block number; any other is a name or a shell
// pattern of names (UTF-8), chosen as the window's Find chooses
// (BlockFinder::PatternFor, NamePattern): the blocks of exactly that name
// when there are any, otherwise every block the pattern matches. With
// ignoreCase the names are matched without regard to case (the letters of
// Windows-1252).
class BlockSelector {
public:
    BlockSelector(const BlockTables& tables, int32_t rows, bool ignoreCase = false);

    // The blocks one argument selects, in block order; empty when none.
    std::vector<int32_t> Select(const std::string& argument) const;
    // The blocks a name or pattern selects, even one of digits only.
    std::vector<int32_t> SelectName(const std::string& name) const;

    // "there is no block 12 (the archive lists 10)" or
    // "no block is named \"x.spr\"".
    std::string NoMatch(const std::string& argument) const;
    static std::string NoName(const std::string& name);

    // Digits only, of any length: a block number.
    static bool IsNumber(const std::string& argument);
    // The value of such digits; INT64_MAX for more than ten digits after the
    // leading zeros.
    static int64_t NumberOf(const std::string& digits);

private:
    const BlockTables& tables_; // must outlive the selector
    int32_t rows_;
    bool ignoreCase_;
};

} // namespace korvex::cli
