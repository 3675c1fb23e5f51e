#pragma once

#include "format/BlockTables.h"
#include "operations/batch/BatchPlan.h"
#include "operations/batch/BatchSummary.h"
#include "operations/batch/BatchWatcher.h"
#include "operations/batch/OverwriteMode.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace korvex::cli {

// extract --convert: the blocks of a plan that hold a picture, a palette or
// a sound are written converted (PNG, WAV) under their converted names; the
// rest are left to the plain extraction.
class ConvertedExtraction {
public:
    // Gives every item of plan that converts its converted name, unique in
    // the batch, and returns those items' block numbers. False, with the
    // reason, when the archive cannot be read.
    static bool Rename(BatchPlan& plan, const BlockTables& tables, std::vector<int32_t>& converted,
                       std::string& error);
    // Renames the items that convert as Rename does and gives each as its
    // size the bytes its converted files will take, as the decoder's facts
    // tell them (for the room check; a size the facts do not tell stays).
    static void Estimate(BatchPlan& plan, const BlockTables& tables);
    // Converts the items of plan whose block numbers are in converted, into
    // the plan's folder, treating existing files as mode says; adds to
    // summary and tells watcher of each block. Stops, leaving no file of
    // the block at hand, when stop returns true.
    static void Run(BatchPlan& plan, const BlockTables& tables,
                    const std::vector<int32_t>& converted, OverwriteMode mode,
                    BatchWatcher& watcher, bool (*stop)(), BatchSummary& summary);
};

} // namespace korvex::cli
