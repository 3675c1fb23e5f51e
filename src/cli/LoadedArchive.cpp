/*
 * Runs QuietLoad into the held tables and turns its outcome into a bool and a reason.
 */
#include "cli/LoadedArchive.h"

#include "cli/Interrupt.h"

#include "operations/LogEntry.h"
#include "operations/load/QuietLoad.h"

namespace korvex::cli {

bool LoadedArchive::Load(const std::string& path, std::string& error) {
    // Ctrl-C cancels.
    outcome_ = QuietLoad(path, tables_, &Interrupt::Requested);
    // Taken before the outcome is tested, so a failed load keeps its rows.
    rows_ = tables_.Count();
    if (outcome_.IsDone()) {
        return true;
    }
    error = LogEntry::Reason(outcome_, LogEntry::LoadAborted);
    return false;
}

} // namespace korvex::cli
