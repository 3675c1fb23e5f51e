#pragma once

#include "io/FileError.h"

#include "format/ArchiveHeader.h"
#include "format/BlockHeader.h"
#include "format/BlockRange.h"
#include "format/DirEntry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

// The archive header and the blocks of the last directory load, indexed by
// block number from 1.
//
// Of each block only what the operations use is kept: the entry's length L
// and header offset O, the cut name, the header length n and the data end E;
// the data range follows from O, n and E. The text fields nothing interprets
// are not stored. The blocks live in chunks of a fixed number, each with its
// names packed one after the other, so the tables grow with the blocks read
// without ever copying what they already hold, and a header that claims more
// blocks than the file holds costs nothing.
class BlockTables {
public:
    // Blocks per chunk.
    static constexpr int32_t ChunkBlocks = 4096;

    ArchiveHeader Header{};
    // The archive the tables were read from; extraction and view read this
    // file, whatever the path list shows by then.
    std::string ArchivePath;

    // Appends the next block from its records. Fails, leaving the tables as
    // they were, when its data range leaves the 32-bit range.
    bool Add(const DirEntry& entry, const BlockHeader& header, FileError& error);

    // The number of blocks held: blocks 1 to Count() have a row in the list.
    int32_t Count() const { return count_; }
    bool HasBlock(int32_t blockNumber) const { return blockNumber >= 1 && blockNumber <= count_; }

    // The values of a held block.
    std::string_view NameOf(int32_t blockNumber) const;
    int32_t EntryLength(int32_t blockNumber) const { return At(blockNumber).length; }
    int32_t HeaderOffset(int32_t blockNumber) const { return At(blockNumber).offset; }
    uint8_t HeaderLength(int32_t blockNumber) const {
        return static_cast<uint8_t>(At(blockNumber).nameEndAndHeaderLength & 0xFF);
    }
    int32_t DataEnd(int32_t blockNumber) const { return At(blockNumber).end; }
    // Where the block's data lies, as Add checked it.
    BlockRange RangeOf(int32_t blockNumber) const;

    // The cut names of one chunk's blocks, first to last, packed one after
    // the other with nothing between them: block b's name is bytes
    // [NameStart(b), NameEnd(b)). For searches that scan many names at once.
    struct NamePool {
        std::string_view bytes;
        int32_t first = 0;
        int32_t last = 0;
    };
    // The pool holding a held block's name.
    NamePool PoolOf(int32_t blockNumber) const;
    std::size_t NameStart(int32_t blockNumber) const;
    std::size_t NameEnd(int32_t blockNumber) const {
        return At(blockNumber).nameEndAndHeaderLength >> 8;
    }
    // The block among first to last (of one pool, NameStart(first) <=
    // position < NameEnd(last)) whose name holds the pool's byte at position.
    int32_t BlockAt(int32_t first, int32_t last, std::size_t position) const;

    // Removes every block; the header and the path stay.
    void Clear();
    // Removes everything, as when the main window closes.
    void Erase();

    // The bytes the tables hold on to for their blocks, reserved or used.
    std::size_t HeldBytes() const;

private:
    // 16 bytes a block. The name's end in its chunk's pool (at most
    // ChunkBlocks * 32, so 24 bits) shares a word with n.
    struct Record {
        int32_t length;
        int32_t offset;
        int32_t end;
        uint32_t nameEndAndHeaderLength;
    };
    struct Chunk {
        // Room for ChunkBlocks records from the start, so it never moves.
        std::vector<Record> records;
        std::string names;
    };

    const Record& At(int32_t blockNumber) const {
        const auto index = static_cast<std::size_t>(blockNumber - 1);
        return chunks_[index / ChunkBlocks].records[index % ChunkBlocks];
    }

    std::vector<Chunk> chunks_;
    int32_t count_ = 0;
};

} // namespace korvex
