/*
 * Forwards to LoadDirectory with a row receiver and a progress object that live only for this
 * call.
 */
#include "operations/load/QuietLoad.h"

#include "operations/load/LoadDirectory.h"

namespace korvex {

OperationOutcome QuietLoad(const std::string& path, BlockTables& tables,
                           std::function<bool()> stopped) {
    NoRows rows;
    StopWhen progress(std::move(stopped));
    return LoadDirectory(path, tables, rows, progress);
}

} // namespace korvex
