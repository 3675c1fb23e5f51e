#pragma once

#include "settings/Settings.h"

#include <string>
#include <vector>

namespace korvex::test {

// Reads a settings file with ReadINI and collects each rule the outcome broke,
// for the robustness tests and the settings fuzz target alike:
//  - a successful read gives a buffer size other than 0, an output folder
//    and at most 255 archive paths, and shows no message;
//  - a failed read shows exactly one message, "Error reading <path>." with
//    a description and the advice to remove the file;
//  - the outcome and every value read (paths in order, output folder,
//    buffer) are those SettingsModel works out from the file's bytes;
//  - an existing file is never changed by reading it, and no descriptor is
//    left open.
class SettingsAudit {
public:
    static SettingsAudit Of(const std::string& path, const std::string& programFolder);

    bool Ready() const { return ready_; }
    const Settings& Result() const { return settings_; }
    const std::vector<std::string>& Messages() const { return messages_; }
    // The description the single failure message gives, or "" when there is none.
    std::string Description() const;

    const std::vector<std::string>& Faults() const { return faults_; }
    std::string Report() const;

private:
    std::string path_;
    bool ready_ = false;
    Settings settings_;
    std::vector<std::string> messages_;
    std::vector<std::string> faults_;
};

} // namespace korvex::test
