#pragma once

#include "format/BlockTables.h"
#include "io/Progress.h"
#include "operations/batch/BatchPlan.h"
#include "operations/batch/BatchSummary.h"
#include "operations/batch/BatchWatcher.h"
#include "operations/batch/OverwriteMode.h"

#include "io/output/OutputFolder.h"

#include <cstdint>

namespace korvex {

// A batch written by several threads, each taking the next block in block
// order, each with its archive opened for itself and every file written as
// ExtractBlock writes it (an unnamed file linked in once complete). The
// calling thread alone talks to progress and watcher, in block order, and
// makes the same calls with the same figures as the batch of one writer:
//  - the progress: the pieces of each block in turn (a later block's pieces
//    wait until the blocks before it are reported), then the batch's own
//    step after a block that copied no piece;
//  - the watcher: BlockStarted and BlockFinished of each block in turn, as
//    its outcome is known, a little behind the progress.
// A block's complete file is given its name only once every progress call
// up to it has said to go on, so a stop leaves exactly the files of the
// batch of one writer stopped at the same call: the block being reported
// and every later one are abandoned, even those already written.
//
// With Rename the names taken on disk are looked up first, in block order,
// so each block gets the name the batch of one writer gives it; a name
// taken meanwhile claims the next free one when the file is named.
class BatchWriters {
public:
    // Returns true; what progress or watcher throw leaves it once every
    // writer has ended (current: the block being reported), and no block
    // not yet let through is named.
    static bool Walk(BatchPlan& plan, const BlockTables& tables, const OutputFolder& folder,
                     int32_t bufferSize, OverwriteMode mode, int writers, Progress& progress,
                     BatchWatcher* watcher, BatchSummary& summary, const BatchItem*& current);
};

} // namespace korvex
