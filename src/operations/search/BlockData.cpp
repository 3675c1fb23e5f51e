/*
 * Turns a read relative to a block into a read of the archive: the bounds are checked against the
 * block's size first, and an empty read succeeds without touching the archive.
 */
#include "operations/search/BlockData.h"

namespace korvex {

bool BlockData::Read(ArchiveFile& archive, const BlockRange& range, int64_t offset, int32_t count,
                     unsigned char* destination, std::string& error) {
    if (offset < 0 || count < 0 || offset + count > range.Size) {
        error = "A read of " + std::to_string(count) + " bytes at " + std::to_string(offset) +
                " lies outside the block's " + std::to_string(range.Size) + " bytes.";
        return false;
    }
    if (count == 0) {
        return true;
    }
    return archive.ReadBytes(static_cast<int32_t>(range.Start + offset), count, destination, error);
}

} // namespace korvex
