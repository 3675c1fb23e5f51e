#pragma once

#include "format/BlockTables.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvex::cli {

// Turns the block arguments of the command line into block numbers. An
// argument of digits only is a block number; any other is a name, compared
// with the names decoded to UTF-8, first exactly and then as a shell
// pattern (*, ?, [...]), every matching block counting. With ignoreCase the
// names and the patterns are compared without regard to case (the letters
// of Windows-1252: A-Z and the accented capitals).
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
    // The text with the capitals of Windows-1252 (as UTF-8) made small.
    static std::string FoldCase(const std::string& utf8);

private:
    int32_t rows_;
    bool ignoreCase_;
    std::vector<std::string> names_; // UTF-8, folded with ignoreCase, per block from 1
};

} // namespace korvex::cli
