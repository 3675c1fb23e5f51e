#pragma once

#include <cstdint>
#include <string>

namespace korvex {

// Where one block's records and data lie in an archive: what a rewrite of the
// archive moves. The data is [HeaderOffset + HeaderLength + 4, End).
struct BlockPlace {
    int64_t EntryOffset = 0;  // p: the directory entry
    int32_t EntryLength = 0;  // L
    int32_t HeaderOffset = 0; // O
    uint8_t HeaderLength = 0; // n
    int32_t End = 0;          // E
    std::string Name;         // the cut name's bytes

    int64_t Start() const { return static_cast<int64_t>(HeaderOffset) + HeaderLength + 4; }
    // The end of the block's extent: its data's end, or the header's end
    // when the size is negative.
    int64_t ExtentEnd() const { return End > Start() ? End : Start(); }
};

} // namespace korvex
