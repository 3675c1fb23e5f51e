#pragma once

#include "format/BlockTables.h"
#include "io/Progress.h"
#include "operations/OperationOutcome.h"
#include "operations/extract/ExtractTarget.h"

#include <cstdint>
#include <string>

namespace korvex {

// Copies the data bytes of block blockNumber of the loaded archive into the
// file target names, in pieces of at most bufferSize bytes, and returns the
// outcome. progress begins once the block's range is checked and the output
// is open (total: the data size) and advances after every piece (done: the
// bytes copied); its stop cancels. The file appears only once complete (see
// SafeOutputFile): a failure or a cancel leaves an existing file as it was
// and creates none. The caller reports the outcome (LogEntry::Extraction
// gives the log's entry).
OperationOutcome ExtractBlock(int32_t blockNumber, ExtractTarget& target, const BlockTables& tables,
                              int32_t bufferSize, Progress& progress);

// The same for a path, replacing a file there: the single extraction, whose
// replacing was confirmed by the user.
OperationOutcome ExtractBlock(int32_t blockNumber, const std::string& outputPath,
                              const BlockTables& tables, int32_t bufferSize, Progress& progress);

} // namespace korvex
