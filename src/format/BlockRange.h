#pragma once

#include "io/FileError.h"

#include "format/BlockHeader.h"
#include "format/DirEntry.h"

#include <cstdint>
#include <string>

namespace korvex {

// Where a block's data lies: from Start (S = O + n + 4) up to, not including,
// End (E). Size is E - S and may be zero or negative in a damaged archive.
struct BlockRange {
    int32_t Start = 0;
    int32_t End = 0;
    int32_t Size = 0;

    // Computes the range with 32-bit overflow detection. On overflow it
    // returns false and describes the failure in error.
    static bool Compute(const DirEntry& entry, const BlockHeader& header, BlockRange& range,
                        FileError& error);
};

} // namespace korvex
