#include "operations/load/QuietLoad.h"

#include "operations/LogEntry.h"
#include "operations/load/LoadDirectory.h"
#include "operations/load/QuietScreen.h"

namespace korvex {

bool QuietLoad(const std::string& path, BlockTables& tables, std::string& error,
               std::function<bool()> cancelled) {
    QuietScreen screen(std::move(cancelled));
    LoadDirectory(path, tables, screen);
    if (screen.entry.rfind(LogEntry::LoadedHeading, 0) == 0) {
        return true;
    }
    const std::string heading = LogEntry::Error("");
    error =
        screen.entry.rfind(heading, 0) == 0 ? screen.entry.substr(heading.size()) : screen.entry;
    return false;
}

} // namespace korvex
