/*
 * Decides whether the settings file lives beside the program or in a folder of the user's, and can
 * create the folders leading to it. An empty user folder means none was found and leaves the
 * program's folder as the only choice. Choose only looks at the disk; its flag is true just when
 * the user's path is picked with nothing there yet.
 */
#include "settings/SettingsLocation.h"

#include "settings/ReadINI.h"

#include "io/PosixFile.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace korvex {

namespace {

// Any error but ENOENT counts as something being there, so a path that cannot be examined is not
// taken for a free one. lstat makes a dangling link count too.
bool SomethingAt(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 || errno != ENOENT;
}

// HOME goes before the account database, and either counts only as an absolute path; otherwise the
// result is empty.
std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return home;
    }
    if (const passwd* account = ::getpwuid(::getuid());
        account != nullptr && account->pw_dir != nullptr && account->pw_dir[0] == '/') {
        return account->pw_dir;
    }
    return {};
}

} // namespace

SettingsLocation::SettingsLocation(std::string programFolder, std::string userFolder)
    : programFolder_(std::move(programFolder)), userFolder_(std::move(userFolder)) {}

std::string SettingsLocation::UserFolderFromEnvironment() {
    // Relative values are to be ignored, as for every XDG base folder.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
        return (std::filesystem::path(config) / "korvex").string();
    }
    const std::string home = HomeFolder();
    if (home.empty()) {
        return {};
    }
    return (std::filesystem::path(home) / ".config" / "korvex").string();
}

SettingsLocation SettingsLocation::ForProgram(const std::string& programFolder) {
    return SettingsLocation(programFolder, UserFolderFromEnvironment());
}

SettingsLocation::Choice SettingsLocation::Choose() const {
    const std::string beside = SettingsPath(programFolder_);
    if (userFolder_.empty()) {
        return {beside, false};
    }
    const std::string own = SettingsPath(userFolder_);
    if (SomethingAt(own)) {
        return {own, false};
    }
    // A file beside the program is chosen even if its folder is read-only. Without one, the folder
    // must allow both writing and searching, which creating a file needs.
    if (SomethingAt(beside) || ::access(programFolder_.c_str(), W_OK | X_OK) == 0) {
        return {beside, false};
    }
    return {own, true};
}

// Takes the path of the file, not of the folder; the last component is not created.
bool SettingsLocation::MakeFolder(const std::string& path, std::string& error) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::filesystem::path made;
    for (const std::filesystem::path& part : folder) {
        made /= part;
        // Each ancestor is tried from the root down, so EEXIST is the usual answer. It also comes
        // back for an ordinary file, which is why the finished folder is checked with stat below.
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
            error = PosixFile::SystemText(errno);
            return false;
        }
    }
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        error = PosixFile::SystemText(errno);
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        error = PosixFile::SystemText(ENOTDIR);
        return false;
    }
    return true;
}

} // namespace korvex
