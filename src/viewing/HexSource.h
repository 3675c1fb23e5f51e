#pragma once

#include "format/ArchiveFile.h"
#include "format/BlockReader.h"
#include "format/BlockTables.h"
#include "viewing/ByteFind.h"

#include <cstdint>
#include <memory>
#include <string>

namespace korvex {

// The bytes of one block for the hex view, read a window at a time, never
// whole: only the window around the lines asked for is held, so a block of
// any size costs the same few kilobytes. The archive stays open while the
// source lives (the view reads as it scrolls) and is closed with it.
//
// A block whose data size is 0 or negative has no bytes: an empty view. A
// block whose data lies outside the archive, or an archive that cannot be
// opened, fails Open with the description the other operations log.
class HexSource {
public:
    static constexpr int32_t WindowSize = 64 * 1024;

    HexSource() = default;
    HexSource(const HexSource&) = delete;
    HexSource& operator=(const HexSource&) = delete;

    // Opens block blockNumber of the tables' archive and reads its first window.
    bool Open(const BlockTables& tables, int32_t blockNumber, std::string& error);

    int32_t BlockNumber() const { return reader_.BlockNumber(); }
    int64_t Size() const { return size_; }
    int64_t LineCount() const;

    // Appends lines first to first + count - 1 (those that exist), each
    // ended by a line feed. False when a read fails (the lines so far stay).
    bool AppendLines(std::string& out, int64_t first, int64_t count, std::string& error);
    // One line, without its break; empty when it does not exist or cannot be read.
    std::string Line(int64_t line);

    // The bytes [offset, offset + count) of the block (inside it, count at
    // most a line): points into the window, valid until the next call.
    bool Bytes(int64_t offset, int32_t count, const unsigned char*& bytes, std::string& error);

    // The next (or previous) occurrence of finder's bytes from offset from,
    // going round the end (ByteFind), read a piece at a time apart from the
    // window, which stays as it is.
    ByteFind::Outcome Find(const FixedFinder& finder, int64_t from, ByteFind::Direction direction);

    // Bytes read from the archive since Open, for tests and benchmarks.
    int64_t BytesRead() const { return archive_ ? archive_->BytesRead() : 0; }

private:
    std::unique_ptr<ArchiveFile> archive_;
    BlockReader reader_;
    int64_t size_ = 0;
    std::unique_ptr<unsigned char[]> window_;
    int64_t windowStart_ = -1; // offset in the block
    int32_t windowLength_ = 0;
};

} // namespace korvex
