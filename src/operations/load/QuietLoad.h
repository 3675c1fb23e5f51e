#pragma once

#include "format/BlockTables.h"
#include "operations/OperationOutcome.h"

#include <functional>
#include <string>

namespace korvex {

// The directory load with no rows to show, for work that reads an archive as
// a whole (the command line, the read-back of a new archive): stopped, when
// given, is asked after every block and ends the load as cancelled.
OperationOutcome QuietLoad(const std::string& path, BlockTables& tables,
                           std::function<bool()> stopped = {});

} // namespace korvex
