#pragma once

#include "format/BlockTables.h"
#include "operations/ArchiveScreen.h"
#include "operations/OperationOutcome.h"

#include <string>

namespace korvex {

// Reads the header and the whole directory of the archive at archivePath into
// tables, one list row per block, with progress and cancellation between
// blocks, writes one summary or error entry to the log, and returns the
// outcome. A cancelled load keeps the rows read so far.
OperationOutcome LoadDirectory(const std::string& archivePath, BlockTables& tables,
                               ArchiveScreen& screen);

} // namespace korvex
