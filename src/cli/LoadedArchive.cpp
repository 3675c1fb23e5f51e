#include "LoadedArchive.h"

#include "QuietScreen.h"

#include "archive/LoadDirectory.h"
#include "archive/LogText.h"

namespace korvex::cli {

bool LoadedArchive::Load(const std::string& path, std::string& error) {
    QuietScreen screen;
    LoadDirectory(path, tables_, screen);
    rows_ = screen.rows;
    if (screen.entry.rfind(LogText::LoadedHeading, 0) == 0) {
        return true;
    }
    const std::string heading = std::string(LogText::ErrorHeading) + std::string(LogText::NewLine);
    error =
        screen.entry.rfind(heading, 0) == 0 ? screen.entry.substr(heading.size()) : screen.entry;
    return false;
}

} // namespace korvex::cli
