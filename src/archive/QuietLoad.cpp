/*
 * Runs a directory load on a windowless screen and judges it by the last log entry: only the
 * summary heading counts as success, so a cancelled load returns false.
 */
#include "QuietLoad.h"

#include "LoadDirectory.h"
#include "LogEntry.h"
#include "QuietScreen.h"

namespace korvex {

bool QuietLoad(const std::string& path, BlockTables& tables, std::string& error,
               std::function<bool()> cancelled) {
    QuietScreen screen(std::move(cancelled));
    LoadDirectory(path, tables, screen);
    if (screen.entry.rfind(LogEntry::LoadedHeading, 0) == 0) {
        return true;
    }
    // Error with no description yields the heading and its line break, exactly the prefix to strip
    // from the entry.
    const std::string heading = LogEntry::Error("");
    error =
        screen.entry.rfind(heading, 0) == 0 ? screen.entry.substr(heading.size()) : screen.entry;
    return false;
}

} // namespace korvex
