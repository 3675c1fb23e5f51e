#pragma once

#include "format/BlockTables.h"
#include "operations/inspect/NamePattern.h"

#include <cstdint>
#include <string_view>

namespace korvex {

// Finds the next block whose cut name matches a pattern, among blocks 1 to
// rows of the tables, going round: after block from (backwards: before it)
// to the end, then from the other end up to from itself.
class BlockFinder {
public:
    enum class Direction { Forward, Backward };

    // The block number of the match, or 0 when no block matches. from may be
    // 0 (no current row): the search starts at block 1, or backwards at the
    // last one.
    static int32_t Next(const BlockTables& tables, int32_t rows, const NamePattern& pattern,
                        int32_t from, Direction direction);

    // What a text the user gave chooses among blocks 1 to rows: the blocks
    // named exactly so when there are any (a name such as "[x].txt" is then
    // found as it is), otherwise those the text matches as a pattern.
    static NamePattern PatternFor(const BlockTables& tables, int32_t rows, std::u32string_view text,
                                  NamePattern::Case caseMode);
};

} // namespace korvex
