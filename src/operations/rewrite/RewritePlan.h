#pragma once

#include "format/BlockPlace.h"
#include "format/BlockTables.h"
#include "operations/rewrite/ArchivePiece.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvex {

// The plan for a new archive that is an old one with some blocks' data
// exchanged, byte for byte the old one everywhere else except for the moved
// offsets: a replaced block's E becomes S + its new size, and every entry's O
// and every header's E that points at or after a replaced block's old end
// moves by that block's change of size. Nothing else is interpreted, so every
// other byte (the header's fields, the text fields, gaps, the tail) is
// copied as it is.
//
// Made refuses, before anything is written, a replaced block whose extent
// (header and data) overlaps another block's or the directory, whose size is
// negative or whose data lies outside the archive; a result whose offsets
// leave the 32-bit signed range; and a moved offset whose bytes lie inside a
// block's data.
class RewritePlan {
public:
    struct Replacement {
        int32_t Block = 0;    // 1-based
        ArchivePiece Content; // the new data
    };

    // What the new archive holds, for the check after writing.
    struct ExpectedBlock {
        int32_t HeaderOffset = 0;
        int32_t End = 0;
        // The data's source: pieces of the old content, or the replacement.
        std::vector<ArchivePiece> Data;
        bool Replaced = false;
    };

    // old: the archive's blocks in directory order; content: pieces that
    // hold every byte of the old archive, in order; replacements: at most one
    // per block.
    static bool Make(const std::vector<BlockPlace>& old, const std::vector<ArchivePiece>& content,
                     const std::vector<Replacement>& replacements, RewritePlan& plan,
                     std::string& error);

    // The places of the blocks of loaded tables.
    static std::vector<BlockPlace> PlacesOf(const BlockTables& tables);

    const std::vector<ArchivePiece>& Pieces() const { return pieces_; }
    const std::vector<FieldPatch>& Patches() const { return patches_; }
    const std::vector<ExpectedBlock>& Expected() const { return expected_; }
    const std::vector<BlockPlace>& Old() const { return old_; }
    int64_t NewSize() const { return newSize_; }

    // The bytes [position, position + count) of the new archive as planned,
    // zeros past its end.
    bool ReadPlanned(int64_t position, std::size_t count, std::string& bytes,
                     std::string& error) const;

private:
    std::vector<BlockPlace> old_;
    std::vector<ArchivePiece> pieces_;
    std::vector<FieldPatch> patches_;
    std::vector<ExpectedBlock> expected_;
    int64_t newSize_ = 0;
};

} // namespace korvex
