#pragma once

#include "ArchiveScreen.h"
#include "BlockTables.h"

#include <cstdint>
#include <string>

namespace korvex {

// Copies the data bytes of block blockNumber of the loaded archive into the
// file at outputPath, in pieces of at most bufferSize bytes, with progress and
// cancellation between pieces, and writes one outcome entry to the log.
void ExtractBlock(int32_t blockNumber, const std::string& outputPath, const BlockTables& tables,
                  int32_t bufferSize, OperationScreen& screen);

} // namespace korvex
