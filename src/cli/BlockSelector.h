#pragma once

#include "archive/BlockTables.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvex::cli {

// Turns the block arguments of the command line into block numbers. An
// argument of digits only is a block number; any other is a name, compared
// with the names decoded to UTF-8, first exactly and then as a shell
// pattern (*, ?, [...]), every matching block counting.
class BlockSelector {
public:
    BlockSelector(const BlockTables& tables, int32_t rows);

    // The blocks one argument selects, in block order; empty when none.
    std::vector<int32_t> Select(const std::string& argument) const;

    // "there is no block 12 (the archive lists 10)" or
    // "no block is named \"x.spr\"".
    std::string NoMatch(const std::string& argument) const;

    static bool IsNumber(const std::string& argument);

private:
    const BlockTables& tables_;
    int32_t rows_;
    std::vector<std::string> names_; // UTF-8, per block from 1
};

} // namespace korvex::cli
