#include "settings/ReadINI.h"

#include "settings/BufferNumber.h"
#include "settings/DefaultSettings.h"

#include "io/PosixFile.h"

#include <cerrno>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>

namespace korvex {

namespace {

// Applies one line of the settings file. Returns false on a failure.
bool ApplyLine(std::string_view line, Settings& settings, std::string& error) {
    if (line.empty() || line.front() == ';') {
        return true;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || line.find('=', equals + 1) != std::string_view::npos) {
        return true;
    }
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    if (key == "outputdir") {
        settings.OutputDir = std::string(value);
    } else if (key == "buffer") {
        int32_t number = 0;
        if (!ParseBufferNumber(value, number, error)) {
            return false;
        }
        settings.BufferSize = number;
    }
    if (key.substr(0, 4) == "path") {
        if (settings.ArchivePaths.size() >= Settings::MaxArchivePaths) {
            error = "The file gives more than " + std::to_string(Settings::MaxArchivePaths) +
                    " archive paths.";
            return false;
        }
        settings.ArchivePaths.emplace_back(value);
    }
    return true;
}

bool ReadSettings(const std::string& path, const std::string& programFolder, Settings& settings,
                  std::string& error) {
    PosixFile file;
    FileError failure;
    std::string content;
    if (!file.OpenForReading(path, failure) || !file.ReadAll(content, failure) ||
        !file.Close(failure)) {
        error = failure.Text;
        return false;
    }

    // A line ends at CR LF, at a CR alone or at a LF alone; a last line
    // without an end is read as well.
    std::string_view rest(content);
    while (!rest.empty()) {
        const std::size_t end = rest.find_first_of("\r\n");
        const std::string_view line = rest.substr(0, end);
        if (!ApplyLine(line, settings, error)) {
            return false;
        }
        if (end == std::string_view::npos) {
            break;
        }
        std::size_t next = end + 1;
        if (rest[end] == '\r' && next < rest.size() && rest[next] == '\n') {
            ++next;
        }
        rest.remove_prefix(next);
    }

    if (settings.OutputDir.empty()) {
        settings.OutputDir = programFolder;
    }
    if (settings.BufferSize == 0) {
        settings.BufferSize = DefaultSettings::BufferSize;
    }
    return true;
}

// What stands at the settings path decides between reading and writing:
// nothing there writes the default file; an ordinary file, or a link to one,
// is read; anything else fails without a byte written or created.
enum class Found { Nothing, File, Refused };

Found Examine(const std::string& path, std::string& error) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) {
            return Found::Nothing;
        }
        error = PosixFile::SystemText(errno);
        return Found::Refused;
    }
    if (S_ISLNK(status.st_mode) && ::stat(path.c_str(), &status) != 0) {
        error = errno == ENOENT ? "it is a link to a file that does not exist"
                                : PosixFile::SystemText(errno);
        return Found::Refused;
    }
    if (S_ISREG(status.st_mode)) {
        return Found::File;
    }
    // A folder of that name counts as no settings file, and no file can be
    // created in its place.
    error = S_ISDIR(status.st_mode) ? PosixFile::SystemText(EISDIR)
                                    : PosixFile::NotOrdinary(PosixFile::KindOf(status.st_mode));
    return Found::Refused;
}

} // namespace

std::string SettingsPath(const std::string& programFolder) {
    return (std::filesystem::path(programFolder) / SettingsFileName).string();
}

std::string SettingsFailureText(const std::string& path, const std::string& description) {
    return "Error reading " + path + ".\nDescription: " + description +
           "\nRemove the file and run this executable again to re-generate it.";
}

bool ReadINI(const std::string& path, const std::string& programFolder, Settings& settings,
             const FailureMessage& showFailure) {
    std::string error;
    bool ready = false;
    try {
        switch (Examine(path, error)) {
        case Found::File:
            ready = ReadSettings(path, programFolder, settings, error);
            break;
        case Found::Nothing:
            ready = DefaultSettings::Write(path, error);
            if (ready) {
                // The file just written is not read back.
                settings = DefaultSettings::Values();
            }
            break;
        case Found::Refused:
            break;
        }
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    if (ready) {
        return true;
    }
    showFailure(SettingsFailureText(path, error));
    return false;
}

} // namespace korvex
