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

// A batch written by several threads: writers - 1 threads of its own and
// the calling thread. Each takes the next run of blocks that lie together
// in the archive (at most 32 blocks, about 64 KiB of data, read in one
// piece with an archive opened for itself) and writes every file as
// ExtractBlock writes it: an unnamed file, named once complete. The calling
// thread alone talks to progress and watcher, between its own blocks and
// pieces, in block order, and makes the same calls with the same figures as
// the batch of one writer:
//  - the progress: BlockStarted, then the pieces of each block in turn (a
//    later block's pieces wait until the blocks before it are passed on),
//    then the batch's own step after a block that copied no piece;
//  - BlockFinished of each block in turn once its file is named, a little
//    behind the progress.
// A block's complete file is named only once every progress call up to it
// has said to go on; meanwhile it waits unnamed (up to 224 of them a
// writer, within half the descriptor limit) while its writer goes on. So a
// stop leaves exactly the files of the batch of one writer stopped at the
// same call: the block being reported and every later one are abandoned,
// even those already written.
//
// The folder is listed once (except with Always), so a new file needs no
// look-up of its name; one that appears meanwhile is found when the file is
// named. With Rename the names taken are given their numbered forms first,
// in block order, as the batch of one writer gives them.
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
