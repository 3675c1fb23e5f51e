#pragma once

#include "format/BlockTables.h"
#include "operations/OperationOutcome.h"
#include "operations/OperationScreen.h"
#include "operations/extract/ExtractTarget.h"

#include <cstdint>
#include <string>

namespace korvex {

// Copies the data bytes of block blockNumber of the loaded archive into the
// file target names, in pieces of at most bufferSize bytes, with progress and
// cancellation between pieces, writes one outcome entry to the log and
// returns the outcome. The file appears only once complete (see
// SafeOutputFile): a failure or a cancel leaves an existing file as it was
// and creates none.
OperationOutcome ExtractBlock(int32_t blockNumber, ExtractTarget& target, const BlockTables& tables,
                              int32_t bufferSize, OperationScreen& screen);

// The same for a path, replacing a file there: the single extraction, whose
// replacing was confirmed by the user.
OperationOutcome ExtractBlock(int32_t blockNumber, const std::string& outputPath,
                              const BlockTables& tables, int32_t bufferSize,
                              OperationScreen& screen);

} // namespace korvex
