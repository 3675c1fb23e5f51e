#pragma once

#include "format/BlockTables.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvex {

// One block of an archive, or one file of a folder, as the comparison sees it.
struct DiffEntry {
    int32_t Block = 0;    // the block number; 0 for a file of a folder
    std::string Key;      // what entries are matched by, compared as bytes
    std::string CutName;  // the block's cut name (the file name for a file)
    std::string Name;     // the name as UTF-8 text
    int32_t Size = 0;     // the data's size as the archive gives it (may be negative)
    std::string FileName; // a file's name in its folder
};

// One side of a comparison: the blocks of a loaded archive, or the files of
// a folder as `extract --all` wrote them.
struct DiffSide {
    bool IsFolder = false;
    std::string Location;                // the archive's or the folder's path
    const BlockTables* Tables = nullptr; // an archive's
    std::vector<DiffEntry> Entries;      // in block order, or in name order

    // Every listed block, keyed by its cut name, or (fileNames) by the file
    // name `extract --all` gives it, to be matched with a folder's files.
    static DiffSide OfArchive(const BlockTables& tables, int32_t rows, bool fileNames);
    // The ordinary files of folder, in byte order of their names; false with
    // a description when it cannot be read. Files larger than a block can be
    // are refused.
    static bool OfFolder(const std::string& folder, DiffSide& side, std::string& error);
};

} // namespace korvex
