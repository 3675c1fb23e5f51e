#pragma once

#include "ArchiveHeader.h"
#include "BlockHeader.h"
#include "BlockRange.h"
#include "DirEntry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvex {

// The archive header and the per-block records of the last directory load,
// indexed by block number from 1. They grow with the blocks actually read, so
// a header that claims more blocks than the file holds costs nothing.
struct BlockTables {
    ArchiveHeader Header{};
    std::vector<DirEntry> Entries;
    std::vector<BlockHeader> Headers;
    // Where each block's data lies, worked out once by the load.
    std::vector<BlockRange> Ranges;
    // The archive the tables were read from; extraction and view read this
    // file, whatever the path list shows by then.
    std::string ArchivePath;

    // True when the block's records and its range are in the tables: it has
    // a row in the list.
    bool HasBlock(int32_t blockNumber) const {
        return blockNumber >= 1 && static_cast<std::size_t>(blockNumber) <= Entries.size() &&
               static_cast<std::size_t>(blockNumber) <= Headers.size() &&
               static_cast<std::size_t>(blockNumber) <= Ranges.size();
    }
    const DirEntry& DirEntryOf(int32_t blockNumber) const {
        return Entries[static_cast<std::size_t>(blockNumber) - 1];
    }
    const BlockHeader& BlockHeaderOf(int32_t blockNumber) const {
        return Headers[static_cast<std::size_t>(blockNumber) - 1];
    }
    const BlockRange& RangeOf(int32_t blockNumber) const {
        return Ranges[static_cast<std::size_t>(blockNumber) - 1];
    }

    void Erase() {
        Header = ArchiveHeader{};
        std::vector<DirEntry>().swap(Entries);
        std::vector<BlockHeader>().swap(Headers);
        std::vector<BlockRange>().swap(Ranges);
        ArchivePath.clear();
    }
};

} // namespace korvex
