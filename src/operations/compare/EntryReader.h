#pragma once

#include "format/ArchiveFile.h"
#include "io/PageBuffer.h"
#include "operations/compare/DiffSide.h"

#include <cstdint>
#include <string>

namespace korvex {

// The 128-bit XXH3 hash of an entry's bytes.
struct EntryDigest {
    uint64_t High = 0;
    uint64_t Low = 0;
    bool operator==(const EntryDigest&) const = default;
};

// Reads the entries of one side, for one thread: an archive's blocks through
// BlockReader (the archive opened once), a folder's files each opened on its
// own; a hash reads in pieces of PieceSize bytes.
class EntryReader {
public:
    static constexpr int32_t PieceSize = 1024 * 1024;

    explicit EntryReader(const DiffSide& side) : side_(side) {}

    bool Digest(const DiffEntry& entry, EntryDigest& digest, std::string& error);
    // The whole of an entry's bytes (for its text).
    bool ReadAll(const DiffEntry& entry, std::string& bytes, std::string& error);

private:
    // Calls piece for each piece of the entry's bytes in order.
    template <typename Piece>
    bool Each(const DiffEntry& entry, Piece piece, std::string& error);

    const DiffSide& side_;
    ArchiveFile archive_;
    PageBuffer buffer_;
};

} // namespace korvex
