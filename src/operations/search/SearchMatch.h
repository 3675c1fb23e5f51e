#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvex {

// One match in a block's data.
struct SearchMatch {
    int64_t Offset = 0; // within the block's data
    int64_t Length = 0;
    std::string Encoding; // the label of the form that matched
    // The matched bytes with up to ContextBytes before and after them (only
    // when the search was asked for context): Before bytes come first.
    std::string Context;
    int32_t Before = 0;

    static constexpr int32_t ContextBytes = 16;
};

// What the search of one block found: its matches in offset order, or the
// failure that stopped it (a block outside the archive, a failed read).
struct BlockMatches {
    int32_t Block = 0;
    std::vector<SearchMatch> Matches;
    std::string Error;
};

} // namespace korvex
