/*
 * Serves a block's head from a window of the archive, which is refilled when the block follows the
 * last one closely; other blocks are read directly and leave the window as it was.
 */
#include "media/identify/BlockHeads.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace korvex::media {

BlockHeads::BlockHeads(BlockBytes archive) : archive_(std::move(archive)) {}

int64_t BlockHeads::Read(const BlockBytes& block, unsigned char* head, int64_t count) {
    count = std::clamp<int64_t>(count, 0, block.Size());
    const int64_t start = block.Start();
    // Must be worked out before lastEnd_ moves on. At the first call lastEnd_ is -1, so the first
    // block is read directly.
    const bool following = lastEnd_ >= 0 && start >= lastEnd_ && start - lastEnd_ <= Gap;
    lastEnd_ = start + block.Size();
    const bool inWindow = start >= windowStart_ && start + count <= windowStart_ + windowLength_;
    if (!inWindow) {
        if (!following || !archive_.IsOpen()) {
            return block.ReadAt(0, head, count);
        }
        if (window_ == nullptr) {
            window_ = std::make_unique<unsigned char[]>(WindowSize);
        }
        // Emptied first, so a failed read cannot leave old bounds over new bytes.
        windowLength_ = 0;
        const int64_t got = archive_.ReadAt(start, window_.get(), WindowSize);
        if (got < 0) {
            return got;
        }
        windowStart_ = start;
        windowLength_ = got;
        if (start + count > windowStart_ + windowLength_) {
            return block.ReadAt(0, head, count); // the file ended early
        }
    }
    std::memcpy(head, window_.get() + (start - windowStart_), static_cast<std::size_t>(count));
    return count;
}

} // namespace korvex::media
