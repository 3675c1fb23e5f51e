#pragma once

#include "format/ArchiveFile.h"
#include "operations/OperationOutcome.h"
#include "operations/batch/BatchItem.h"
#include "operations/batch/BatchOutcome.h"
#include "operations/batch/BatchPlan.h"
#include "operations/batch/BatchSummary.h"
#include "operations/batch/OverwriteMode.h"
#include "operations/extract/ExtractTarget.h"

#include "io/output/OutputFolder.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace korvex {

// One block of a batch as every writer of the batch takes it: where its
// file goes, how its extraction came out, and how that counts.
class BatchBlock {
public:
    // The target of item's file in folder, read from archive. With Rename a
    // name found taken claims the next free one in the plan's names, under
    // names when several writers claim at once.
    static ExtractTarget Target(BatchPlan& plan, const OutputFolder& folder, ArchiveFile& archive,
                                const BatchItem& item, OverwriteMode mode,
                                std::mutex* names = nullptr);

    // How a block's extraction came out, for the batch's counts, and the
    // description it is reported with: empty for an extracted or aborted
    // block, the reason for a skipped one, the extraction's own for a
    // failure.
    static BatchOutcome Classify(const OperationOutcome& outcome, OverwriteMode mode,
                                 const OutputFolder& folder, const std::string& name,
                                 std::string& description);

    // Adds a finished block to the summary.
    static void Count(BatchSummary& summary, const BatchItem& item, BatchOutcome outcome,
                      const std::string& description);

    // The bytes a block counts with in the batch's progress.
    static int64_t Weight(const BatchItem& item) { return item.Size > 0 ? item.Size : 0; }
};

} // namespace korvex
