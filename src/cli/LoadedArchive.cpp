/*
 * Loads an archive's directory into the object's own tables and turns the outcome into a bool and
 * an error text.
 */
#include "LoadedArchive.h"

#include "Interrupt.h"

#include "archive/LoadDirectory.h"
#include "archive/LogEntry.h"
#include "archive/QuietScreen.h"

namespace korvex::cli {

bool LoadedArchive::Load(const std::string& path, std::string& error) {
    // Ctrl-C cancels.
    QuietScreen screen(&Interrupt::Requested);
    outcome_ = LoadDirectory(path, tables_, screen);
    // Copied before the outcome is checked, so it holds after a failure too.
    rows_ = screen.rows;
    if (outcome_.IsDone()) {
        return true;
    }
    error = outcome_.IsCancelled() ? std::string(LogEntry::LoadAborted) : outcome_.Sentence();
    return false;
}

} // namespace korvex::cli
