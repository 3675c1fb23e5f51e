#pragma once

#include <string>

namespace korvex {

// Where the settings file of this run is: the user's own file when there is
// one, otherwise the file beside the program; and when neither exists and the
// program's folder cannot be written (an installed program), the user's
// place, where the default file is then written.
class SettingsLocation {
public:
    // The place chosen, and whether its folder still has to be made.
    struct Choice {
        std::string Path;
        bool MakeFolderFirst = false;
    };

    // userFolder empty: the program's folder alone, as before per-user files.
    SettingsLocation(std::string programFolder, std::string userFolder);

    // The user's folder from the environment: $XDG_CONFIG_HOME/korvex when
    // XDG_CONFIG_HOME is an absolute path, else $HOME/.config/korvex (the
    // home folder of the user's account when HOME is not set); empty when no
    // home folder is known.
    static std::string UserFolderFromEnvironment();
    static SettingsLocation ForProgram(const std::string& programFolder);

    const std::string& ProgramFolder() const { return programFolder_; }
    const std::string& UserFolder() const { return userFolder_; }

    // Looks at the file system once: anything at the user's path (a file, a
    // folder, a dangling link) makes it the settings file, so that the usual
    // rules report what is wrong with it; then the same for the program's
    // path; then the program's path when its folder is writable; then the
    // user's path, with its folder to be made.
    Choice Choose() const;

    // Makes the folder of a chosen path and the missing folders above it,
    // each rwx for the user alone. False with the system's description.
    static bool MakeFolder(const std::string& path, std::string& error);

private:
    std::string programFolder_;
    std::string userFolder_;
};

} // namespace korvex
