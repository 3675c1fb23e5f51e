#pragma once

#include "format/BlockRange.h"
#include "format/BlockTables.h"

#include <cstdint>
#include <string>

namespace korvex {

// Finds a loaded block's data and checks it against the archive, with the
// failure descriptions the operations log.
class BlockLocator {
public:
    // "Block 7: " followed by the description.
    static std::string Failure(int32_t blockNumber, const std::string& description);

    // The data range of block blockNumber as the load worked it out; fails
    // when the block has no row.
    static bool Locate(const BlockTables& tables, int32_t blockNumber, BlockRange& range,
                       std::string& error);

    // Fails when a non-empty range does not lie wholly inside an archive of
    // archiveSize bytes, with a description that does not name the block
    // (the caller puts Failure's prefix before it where it is wanted).
    static bool CheckInside(const BlockRange& range, int64_t archiveSize, std::string& error);
    // The same with Failure's prefix before the description.
    static bool CheckInside(int32_t blockNumber, const BlockRange& range, int64_t archiveSize,
                            std::string& error);
};

} // namespace korvex
