#pragma once

#include "settings/Settings.h"

#include <functional>
#include <string>

namespace korvex {

// Shows the start-up failure message to the user and returns once it has been
// closed.
using FailureMessage = std::function<void(const std::string& text)>;

// The name of the settings file in the program's folder.
inline constexpr const char* SettingsFileName = "korvex.ini";

// The settings file's path: programFolder joined with SettingsFileName.
std::string SettingsPath(const std::string& programFolder);

// The start-up failure message for the settings file at path: what the
// user is shown for description, the system's words for the failure.
std::string SettingsFailureText(const std::string& path, const std::string& description);

// Reads the settings file at path into settings, or writes the default file
// when there is none. programFolder is the output folder when the file names
// none. On failure, showFailure gets the full message text and ReadINI
// returns false.
bool ReadINI(const std::string& path, const std::string& programFolder, Settings& settings,
             const FailureMessage& showFailure);

} // namespace korvex
