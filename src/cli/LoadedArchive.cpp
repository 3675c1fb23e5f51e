#include "LoadedArchive.h"

#include "SilentScreen.h"

#include "archive/LoadDirectory.h"
#include "archive/LogEntry.h"

namespace korvex::cli {

bool LoadedArchive::Load(const std::string& path, std::string& error) {
    SilentScreen screen;
    LoadDirectory(path, tables_, screen);
    rows_ = screen.rows;
    if (screen.entry.rfind(LogEntry::LoadedHeading, 0) == 0) {
        return true;
    }
    const std::string heading = LogEntry::Error("");
    error =
        screen.entry.rfind(heading, 0) == 0 ? screen.entry.substr(heading.size()) : screen.entry;
    return false;
}

} // namespace korvex::cli
