#include "LoadedArchive.h"

#include "SilentScreen.h"

#include "archive/LoadDirectory.h"
#include "archive/LogEntry.h"

namespace korvex::cli {

bool LoadedArchive::Load(const std::string& path, std::string& error) {
    SilentScreen screen;
    outcome_ = LoadDirectory(path, tables_, screen);
    rows_ = screen.rows;
    if (outcome_.IsDone()) {
        return true;
    }
    error = outcome_.IsCancelled() ? std::string(LogEntry::LoadAborted) : outcome_.Sentence();
    return false;
}

} // namespace korvex::cli
