#pragma once

#include "format/BlockTables.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvex {

// What a modder wants to know about a loaded archive before extracting it.
struct ArchiveProblem {
    // past_end, overlap, zero_size, negative_size or duplicate_name.
    std::string Kind;
    std::vector<int32_t> Blocks; // in block order
    std::string Text;            // one sentence
    // overlap: the bytes an extraction of every block writes for these
    // blocks, and the bytes of the archive they cover.
    int64_t WrittenBytes = 0;
    int64_t CoveredBytes = 0;
};

class ArchiveProblems {
public:
    // The problems of the tables' blocks in an archive of fileSize bytes:
    //  - past_end: blocks with data whose range does not lie inside the file
    //    (extracting them fails);
    //  - overlap: one for each run of blocks whose data ranges share bytes;
    //  - zero_size and negative_size: blocks that give empty files;
    //  - duplicate_name: one for each set of blocks whose file names would be
    //    the same, so an extraction of all numbers all but the first.
    static std::vector<ArchiveProblem> Find(const BlockTables& tables, int64_t fileSize);

    // The data bytes of every block, as an extraction of all of them writes.
    static int64_t DataBytes(const BlockTables& tables);

    // "Block 4", "Blocks 4 and 7", "Blocks 1, 2, 3 and 4"; past ten numbers,
    // "Blocks 1, 2, ... 10 and 5 more".
    static std::string BlockList(const std::vector<int32_t>& blocks);
};

} // namespace korvex
