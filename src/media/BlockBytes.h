#pragma once

#include "format/BlockTables.h"
#include "media/MediaOutcome.h"

#include <cstdint>
#include <memory>
#include <string>

namespace korvex {
class ArchiveFile;
}

namespace korvex::media {

// One block's data bytes in an archive, read where they lie: every read is
// one pread on the archive's descriptor, clipped to the block's checked
// range, so a decoder never sees a byte of the block's neighbours and never
// holds the whole block.
//
// The descriptor is a duplicate of the archive's own, shared by the copies
// of this object, so decoders on other threads keep reading while the
// archive that made them is closed. Reads are thread-safe.
class BlockBytes {
public:
    BlockBytes() = default;

    // The data of block blockNumber of an open archive, checked against the
    // archive's size as extraction checks it.
    static MediaOutcome Of(const ArchiveFile& archive, const BlockTables& tables,
                           int32_t blockNumber, BlockBytes& bytes);
    // The same, read through the descriptor sharing already holds when it is
    // open (the bytes of another block of the same archive): a pass over
    // many blocks duplicates the archive's descriptor once, not once a block.
    static MediaOutcome Of(const ArchiveFile& archive, const BlockTables& tables,
                           int32_t blockNumber, const BlockBytes& sharing, BlockBytes& bytes);
    // size bytes at start of an open descriptor (duplicated), unchecked: for
    // tests and the fuzz target.
    static MediaOutcome OfDescriptor(int descriptor, int64_t start, int64_t size,
                                     BlockBytes& bytes);

    int64_t Size() const { return size_; }
    // Where the bytes start in the file.
    int64_t Start() const { return start_; }
    bool IsOpen() const { return descriptor_ != nullptr; }

    // Reads up to count bytes at offset (counted from the block's start)
    // into destination; fewer at the block's end, none past it. Returns the
    // bytes read, or -errno.
    int64_t ReadAt(int64_t offset, unsigned char* destination, int64_t count) const;

private:
    struct Descriptor;
    std::shared_ptr<const Descriptor> descriptor_;
    int64_t start_ = 0;
    int64_t size_ = 0;
};

} // namespace korvex::media
