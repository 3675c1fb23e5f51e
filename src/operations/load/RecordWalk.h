#pragma once

#include "format/ArchiveFile.h"
#include "operations/load/RecordSource.h"

#include <cstdint>

namespace korvex {

// The walk over an archive's directory: each block's entry, from the first
// behind the archive header, then its block header, and the step on to the
// next entry, checked to stay inside 32 bits and to move forward. The
// archive stays the caller's; the walk reads it on whichever thread asks.
class RecordWalk : public RecordSource {
public:
    // count: the block count of the archive's header.
    RecordWalk(ArchiveFile& archive, int32_t count) : archive_(archive), count_(count) {}

    bool Next(int32_t block, DirEntry& entry, BlockHeader& header, FileError& error) override;

private:
    ArchiveFile& archive_;
    const int32_t count_;
    int32_t position_ = ArchiveHeader::DirectoryStart;
};

} // namespace korvex
