#pragma once

#include "format/BlockTables.h"
#include "io/Progress.h"
#include "operations/OperationOutcome.h"
#include "operations/load/BlockRows.h"

#include <cstdint>
#include <string>

namespace korvex {

// Reads the header and the whole directory of the archive at archivePath into
// tables (cleared first), one row per block to rows, and returns the outcome.
// progress begins once the header's block count is known (total: that count)
// and advances after every block (done: the blocks read); its stop ends the
// load as cancelled, keeping the rows read so far. The caller reports the
// outcome (LogEntry::Load gives the log's entry) and derives its commands'
// states from it; the load itself touches no screen.
//
// A large archive's records are read ahead on a thread of the load's own
// (see RecordReadAhead) while this thread fills the tables, the rows and the
// progress as a small one does: the same calls in the same order, the same
// outcome. The thread is joined before the load returns, however it ends.
struct LoadReadAhead {
    // The header's block count from which the records are read ahead.
    int32_t FromBlocks = 16384;
    // The records read ahead at most.
    int32_t Records = 1024;
};
OperationOutcome LoadDirectory(const std::string& archivePath, BlockTables& tables, BlockRows& rows,
                               Progress& progress, const LoadReadAhead& ahead = {});

} // namespace korvex
