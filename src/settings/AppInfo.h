#pragma once

#include "settings/Version.h"

#include <string>
#include <string_view>

namespace korvex::AppInfo {

inline constexpr std::string_view Title = "Korvex";
inline constexpr int MajorVersion = KORVEX_VERSION_MAJOR;
inline constexpr int MinorVersion = KORVEX_VERSION_MINOR;

// "Korvex v1.1", the start of the windows' captions.
inline std::string TitleWithVersion() {
    return std::string(Title) + " v" + std::to_string(MajorVersion) + "." +
           std::to_string(MinorVersion);
}

} // namespace korvex::AppInfo
