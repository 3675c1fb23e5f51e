/*
 * Gives the default settings in two shapes, as lines for a new file and as values to go on with.
 * Both take the archive paths and buffer size from the same constants, but each spells out the
 * output folder itself, so a change to it belongs in both.
 */
#include "settings/DefaultSettings.h"

#include "settings/AppInfo.h"

#include "io/PosixFile.h"

namespace korvex {

namespace {

constexpr const char* DefaultPaths[] = {"d:\\data\\disk1.cfs", "d:\\data\\disk2.cfs"};

} // namespace

// The array size must follow the list: with fewer entries the rest would silently become empty
// lines.
std::array<std::string, 11> DefaultSettings::Lines() {
    return {
        "; " + AppInfo::TitleWithVersion(),
        "; by Tavrin",
        "; July 2002",
        "",
        "[paths]",
        std::string("path1=") + DefaultPaths[0],
        std::string("path2=") + DefaultPaths[1],
        "outputdir=c:\\",
        "",
        "[memory]",
        "buffer=" + std::to_string(BufferSize),
    };
}

Settings DefaultSettings::Values() {
    Settings settings;
    settings.ArchivePaths = {DefaultPaths[0], DefaultPaths[1]};
    settings.OutputDir = "C:\\";
    settings.BufferSize = BufferSize;
    return settings;
}

bool DefaultSettings::Write(const std::string& path, std::string& error) {
    PosixFile file;
    FileError failure;
    if (!file.CreateNew(path, 0666, failure)) {
        error = failure.Text;
        return false;
    }
    std::string text;
    for (const std::string& line : Lines()) {
        text.append(line).append("\r\n");
    }
    // Close is checked as well, since a write error may surface only then.
    if (!file.Write(text.data(), text.size(), failure) || !file.Close(failure)) {
        error = failure.Text;
        return false;
    }
    return true;
}

} // namespace korvex
