#pragma once

#include "format/BlockTables.h"
#include "operations/batch/BatchPlan.h"
#include "operations/batch/BatchScreen.h"
#include "operations/batch/BatchSummary.h"
#include "operations/batch/OverwriteMode.h"

#include <cstdint>

namespace korvex {

// Extracts the blocks of a plan into its folder, each through ExtractBlock
// (so every file gets exactly the bytes the single extraction gives), with
// one progress over the batch weighted by bytes and the cancel flag tested
// after every piece and between blocks. A block that fails is counted and
// the batch goes on; a cancel stops it after the block being written.
class BatchExtract {
public:
    // Existing files are treated as mode says; with Rename the item's
    // FileName becomes the name written.
    static BatchSummary Run(BatchPlan& plan, const BlockTables& tables, int32_t bufferSize,
                            OverwriteMode mode, BatchScreen& screen);
};

} // namespace korvex
