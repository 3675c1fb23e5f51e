#pragma once

#include "format/BlockHeader.h"
#include "format/DirEntry.h"
#include "io/FileError.h"

#include <cstdint>

namespace korvex {

// Where a directory load takes each block's records from, block 1 first.
class RecordSource {
public:
    virtual ~RecordSource() = default;
    // The directory entry and the block header of block, the one after the
    // block asked for last. Returns false with the failure's description
    // (naming the block) when the records cannot be read or lead nowhere;
    // nothing is asked after that.
    virtual bool Next(int32_t block, DirEntry& entry, BlockHeader& header, FileError& error) = 0;
};

} // namespace korvex
