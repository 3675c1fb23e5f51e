#pragma once

#include "format/BlockTables.h"
#include "io/Progress.h"
#include "operations/OperationOutcome.h"
#include "operations/load/BlockRows.h"

#include <string>

namespace korvex {

// Reads the header and the whole directory of the archive at archivePath into
// tables (cleared first), one row per block to rows, and returns the outcome.
// progress begins once the header's block count is known (total: that count)
// and advances after every block (done: the blocks read); its stop ends the
// load as cancelled, keeping the rows read so far. The caller reports the
// outcome (LogEntry::Load gives the log's entry) and derives its commands'
// states from it; the load itself touches no screen.
OperationOutcome LoadDirectory(const std::string& archivePath, BlockTables& tables, BlockRows& rows,
                               Progress& progress);

} // namespace korvex
