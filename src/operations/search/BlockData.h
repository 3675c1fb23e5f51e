#pragma once

#include "format/ArchiveFile.h"
#include "format/BlockRange.h"

#include <cstdint>
#include <string>

namespace korvex {

// The one way the search and the comparison read a block's data bytes: a
// piece of count bytes from offset bytes into the block's data, straight into
// the caller's buffer. The range must lie inside the block, and the block
// inside the archive (BlockLocator::CheckInside); false with a description
// on a failed or short read.
class BlockData {
public:
    static bool Read(ArchiveFile& archive, const BlockRange& range, int64_t offset, int32_t count,
                     unsigned char* destination, std::string& error);
};

} // namespace korvex
