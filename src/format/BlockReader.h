#pragma once

#include "io/FileError.h"

#include "format/ArchiveFile.h"
#include "format/BlockRange.h"
#include "format/BlockTables.h"

#include "io/Progress.h"
#include "io/copy/CopyOutput.h"
#include "io/copy/RangeCopy.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvex {

// One loaded block's data in its archive: the byte range the load worked out,
// checked against the archive, and the one way to read or copy it. Nothing
// outside the range is ever read. Every failure is false (or a CopyResult)
// with the description the operations log; the descriptions of the range do
// not name the block, and Failure puts "Block 7: " before them where that
// is wanted.
//
// Locate takes the range from the tables; Attach checks it against an open
// archive and reads from that archive from then on (the archive outlives
// the reader's reads). A block whose data size is 0 or negative holds no
// bytes.
class BlockReader {
public:
    // "Block 7: " followed by the description.
    static std::string Failure(int32_t blockNumber, const std::string& description);

    // The data range of block blockNumber as the load worked it out; fails
    // when the block has no row.
    bool Locate(const BlockTables& tables, int32_t blockNumber, FileError& error);

    // The range rule: fails when a non-empty range does not lie wholly
    // inside an archive of archiveSize bytes.
    static bool CheckInside(const BlockRange& range, int64_t archiveSize, FileError& error);
    bool CheckInside(int64_t archiveSize, FileError& error) const {
        return CheckInside(range_, archiveSize, error);
    }
    // Fails when the data size is negative, which a reader of the whole
    // block (the text view) refuses instead of showing nothing.
    bool CheckSize(FileError& error) const;

    // Checks the range against the open archive and reads from it.
    bool Attach(ArchiveFile& archive, FileError& error);
    bool Attached() const { return archive_ != nullptr; }

    int32_t BlockNumber() const { return block_; }
    const BlockRange& Range() const { return range_; }
    // The bytes the block holds: its data size, 0 when that is negative.
    int64_t Size() const { return range_.Size > 0 ? range_.Size : 0; }

    // Where a read of up to count bytes at offset of the data lies in the
    // archive: from position, length bytes, cut at the data's end (0 at or
    // past it). False for a negative offset.
    bool Span(int64_t offset, std::size_t count, int64_t& position, std::size_t& length) const;

    // Reads up to count bytes at offset of the data into destination: all
    // of them, or those up to the data's end; got tells how many. A read of
    // the archive that fails or gives fewer bytes than the block holds there
    // (the archive shrank) fails, as does an offset outside the data.
    bool ReadAt(int64_t offset, unsigned char* destination, std::size_t count, std::size_t& got,
                FileError& error);

    // Copies the whole data to output's current position with RangeCopy, in
    // pieces of at most pieceSize bytes, telling progress the bytes copied
    // of Size() after every piece. A failure of the archive is of the kind
    // Source, described as ArchiveFile describes it.
    CopyResult CopyTo(CopyOutput& output, std::size_t pieceSize, Progress& progress);

private:
    ArchiveFile* archive_ = nullptr;
    int32_t block_ = 0;
    BlockRange range_;
};

} // namespace korvex
