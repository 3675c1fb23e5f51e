#pragma once

#include "format/BlockTables.h"
#include "operations/OperationOutcome.h"

#include <cstdint>
#include <string>

namespace korvex {

// Reads the whole data of block blockNumber of the loaded archive into bytes,
// one byte per character of the text to show, and returns the outcome; on
// failure bytes is left unchanged and the caller reports the failure
// (LogEntry::Failure gives the log's entry).
OperationOutcome ViewBlockText(int32_t blockNumber, const BlockTables& tables, std::string& bytes);

} // namespace korvex
