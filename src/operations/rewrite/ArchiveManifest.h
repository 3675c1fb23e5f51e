#pragma once

#include "format/BlockTables.h"
#include "operations/rewrite/RewritePlan.h"

#include "io/PosixFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvex {

// Everything of an archive but its blocks' data: enough to write the archive
// again, byte for byte, from the blocks' files. The archive is seen as its
// header, the directory (each entry's bytes, one after the other), the bytes
// between the directory and the first block, and the blocks in the order of
// their headers in the file, each its header's n + 4 bytes, its data and the
// bytes up to the next block's header (or to the end of the file).
//
// Describe refuses an archive that does not fit that picture (blocks that
// overlap each other or the directory, a header too short to hold E, records
// or data past the end of the file). Plan makes the rewrite that puts each
// block's file in as its data, with the offsets moved as a replacement moves
// them; a file that still holds the block's bytes gives the archive back as
// it was.
struct ArchiveManifest {
    static constexpr int Version = 1;

    struct Block {
        int32_t Number = 0; // position in the directory, from 1
        std::string Name;   // the cut name's bytes, for people reading the manifest
        std::string File;   // where the data is, as the caller spells it
        std::string Entry;  // the entry's L + 4 bytes
        int32_t HeaderOffset = 0;
        std::string Header;    // the block header's n + 4 bytes
        int32_t Size = 0;      // E - S as the archive had it (may be negative)
        std::string Following; // the bytes after the data up to the next block
    };

    int64_t ArchiveSize = 0;
    std::string HeaderBytes;    // the first 37 bytes (fewer in a shorter file)
    std::string AfterDirectory; // between the directory and the first block
    std::vector<Block> Blocks;  // in directory order

    static bool Describe(const BlockTables& tables, PosixFile& archive, ArchiveManifest& manifest,
                         std::string& error);

    // files: each block's file, opened, in directory order. names receives
    // the cut names the new archive must list.
    bool Plan(const std::vector<PosixFile*>& files, RewritePlan& plan,
              std::vector<std::string>& names, std::string& error) const;
    // The same with each block's new data as a file piece (an open file or
    // a source opened again when needed), its length the file's size.
    bool Plan(const std::vector<ArchivePiece>& contents, RewritePlan& plan,
              std::vector<std::string>& names, std::string& error) const;
};

} // namespace korvex
