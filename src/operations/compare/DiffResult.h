#pragma once

#include "operations/compare/DiffSide.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvex {

// One line of a comparison: an entry of NEW alone (added), of OLD alone
// (removed), a pair whose sizes or bytes differ (changed), or a pair of the
// same bytes under other block numbers (moved, which counts as the same).
struct DiffLine {
    enum class Kind { Added, Removed, Changed, Moved };
    Kind kind = Kind::Added;
    const DiffEntry* old = nullptr; // null for added
    const DiffEntry* neu = nullptr; // null for removed
};

// What a comparison came to. Lines are in NEW's order, a removed entry
// after the NEW entry that the OLD entry before it was paired with. Errors
// are the pairs that could not be read (their blocks are in no line and no
// count).
struct DiffResult {
    std::vector<DiffLine> Lines;
    int64_t Added = 0;
    int64_t Removed = 0;
    int64_t Changed = 0;
    int64_t Same = 0; // moved ones included
    int64_t Moved = 0;
    std::vector<std::string> Errors;

    bool Different() const { return Added + Removed + Changed > 0; }
};

} // namespace korvex
