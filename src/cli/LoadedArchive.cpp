#include "cli/LoadedArchive.h"

#include "cli/Interrupt.h"

#include "operations/LogEntry.h"
#include "operations/load/LoadDirectory.h"
#include "operations/load/QuietScreen.h"

namespace korvex::cli {

bool LoadedArchive::Load(const std::string& path, std::string& error) {
    // Ctrl-C cancels.
    QuietScreen screen(&Interrupt::Requested);
    outcome_ = LoadDirectory(path, tables_, screen);
    rows_ = screen.rows;
    if (outcome_.IsDone()) {
        return true;
    }
    error = outcome_.IsCancelled() ? std::string(LogEntry::LoadAborted) : outcome_.Sentence();
    return false;
}

} // namespace korvex::cli
