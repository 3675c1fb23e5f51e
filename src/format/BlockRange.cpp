#include "format/BlockRange.h"

#include "format/Int32Math.h"

namespace korvex {

bool BlockRange::Compute(const DirEntry& entry, const BlockHeader& header, BlockRange& range,
                         FileError& error) {
    int32_t start = 0;
    if (!CheckedAdd(entry.Offset, static_cast<int32_t>(header.HeaderLength) + 4, start)) {
        error.Set(0, "The data start of the block (header offset " + std::to_string(entry.Offset) +
                         " plus " + std::to_string(header.HeaderLength + 4) +
                         ") lies outside the 32-bit range.");
        return false;
    }
    int32_t size = 0;
    if (!CheckedSub(header.End, start, size)) {
        error.Set(0, "The data size of the block (end " + std::to_string(header.End) +
                         " less start " + std::to_string(start) +
                         ") lies outside the 32-bit range.");
        return false;
    }
    range.Start = start;
    range.End = header.End;
    range.Size = size;
    return true;
}

} // namespace korvex
