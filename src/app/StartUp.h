#pragma once

#include "settings/Settings.h"
#include "settings/SettingsLocation.h"

#include <memory>
#include <string>

namespace korvex {

class Prompts;
class frmMain;

// The program's entry procedure: reads the settings file that location
// chooses (or writes the default one there) and, when that succeeded, shows
// the main window and returns it. On failure the message has been shown
// through prompts and no window is returned.
std::unique_ptr<frmMain> StartUp(const SettingsLocation& location, Settings& settings,
                                 Prompts& prompts);

// The same with korvex.ini in programFolder alone, and no user's file.
std::unique_ptr<frmMain> StartUp(const std::string& programFolder, Settings& settings,
                                 Prompts& prompts);

} // namespace korvex
