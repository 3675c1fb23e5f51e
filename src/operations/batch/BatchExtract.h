#pragma once

#include "format/BlockTables.h"
#include "io/Progress.h"
#include "operations/batch/BatchPlan.h"
#include "operations/batch/BatchSummary.h"
#include "operations/batch/BatchWatcher.h"
#include "operations/batch/OverwriteMode.h"

#include <cstdint>
#include <string>

namespace korvex {

// Extracts the blocks of a plan into its folder, each through ExtractBlock
// (so every file gets exactly the bytes the single extraction gives), with
// one progress over the whole batch: it begins with the batch's data bytes
// and advances after every piece (done: the bytes of the batch so far), and
// after every block that copied no piece (a skipped, empty or failed one).
// A batch that holds no bytes counts by blocks instead. A block that fails is
// counted and the batch goes on; a stop ends it with the block being
// written, which leaves no file.
//
// The files are written by writers threads (see BatchWriters), or by the
// calling thread alone when writers is 1; either way progress and watcher
// are called from the calling thread only, in block order, and the files,
// names and summary are the same.
class BatchExtract {
public:
    // The most writers the default takes.
    static constexpr int MaxDefaultWriters = 4;

    // Existing files are treated as mode says; with Rename the item's
    // FileName becomes the name written. writers below 1 takes
    // DefaultWriters().
    static BatchSummary Run(BatchPlan& plan, const BlockTables& tables, int32_t bufferSize,
                            OverwriteMode mode, Progress& progress, BatchWatcher* watcher = nullptr,
                            int writers = 0);

    // The writers a batch takes by default: the cores this process may run
    // on, at most MaxDefaultWriters. Both file systems measured gain from
    // them (100,000 small files on ext4: 4.2 s with one, 2.3 s with two,
    // 2.1 s with four; on a tmpfs 2.3, 1.25 and 1.0 s).
    static int DefaultWriters();
};

} // namespace korvex
