#pragma once

#include "media/BlockBytes.h"

#include <cstdint>
#include <memory>

namespace korvex::media {

// The first bytes of many blocks of one archive, in turn, for identifying
// them: a pass over the blocks that lie one behind the other in the file
// reads a megabyte of them at once instead of making a call for each, and a
// block that lies elsewhere (before the last one, or far behind it) is read
// by itself. Never reads past the archive's bytes.
class BlockHeads {
public:
    // Reads through archive: BlockBytes of the whole archive (offset 0, its
    // size).
    explicit BlockHeads(BlockBytes archive);

    // Reads the first bytes of block (bytes of the same archive), up to
    // count of them and no more than the block holds, into head. Returns the
    // bytes read, or -errno.
    int64_t Read(const BlockBytes& block, unsigned char* head, int64_t count);

    static constexpr int64_t WindowSize = 1024 * 1024;
    // How far behind the last block the next one may start and still be
    // read from the window: the block headers between them.
    static constexpr int64_t Gap = 64 * 1024;

private:
    BlockBytes archive_;
    std::unique_ptr<unsigned char[]> window_;
    int64_t windowStart_ = 0;
    int64_t windowLength_ = 0;
    int64_t lastEnd_ = -1;
};

} // namespace korvex::media
