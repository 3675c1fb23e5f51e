#pragma once

#include "format/BlockTables.h"
#include "operations/ArchiveScreen.h"
#include "operations/OperationOutcome.h"

#include <cstdint>
#include <string>

namespace korvex {

// Reads the whole data of block blockNumber of the loaded archive into bytes,
// one byte per character of the text to show. On failure it writes one error
// entry to the log and returns the failure; bytes is then left unchanged.
OperationOutcome ViewBlockText(int32_t blockNumber, const BlockTables& tables, LogScreen& screen,
                               std::string& bytes);

} // namespace korvex
