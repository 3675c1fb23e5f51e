/*
 * Searches the block names in a circle from a given row, testing each row at most once and the
 * starting row last. The result 0 means no match, which cannot be mistaken for a row because rows
 * count from 1.
 */
#include "BlockFinder.h"

#include <algorithm>

namespace korvex {

int32_t BlockFinder::Next(const BlockTables& tables, int32_t rows, const NamePattern& pattern,
                          int32_t from, Direction direction) {
    rows = std::min(rows, tables.Count());
    if (rows <= 0) {
        return 0;
    }
    from = std::clamp(from, 0, rows);
    if (direction == Direction::Forward) {
        // from + 1 .. rows, then 1 .. from.
        for (int32_t block = from + 1; block <= rows; ++block) {
            if (pattern.Matches(tables.NameOf(block))) {
                return block;
            }
        }
        for (int32_t block = 1; block <= from; ++block) {
            if (pattern.Matches(tables.NameOf(block))) {
                return block;
            }
        }
        return 0;
    }
    // With 5 rows, from 3 tries 2, 1, 5, 4, 3; from 0 starts at 6, so the first loop covers 5 to
    // 1.
    const int32_t start = from == 0 ? rows + 1 : from;
    for (int32_t block = start - 1; block >= 1; --block) {
        if (pattern.Matches(tables.NameOf(block))) {
            return block;
        }
    }
    for (int32_t block = rows; block >= start && block >= 1; --block) {
        if (pattern.Matches(tables.NameOf(block))) {
            return block;
        }
    }
    return 0;
}

} // namespace korvex
