#pragma once

#include <string>
#include <string_view>

namespace korvex::AppInfo {

inline constexpr std::string_view Title = "Korvex";
inline constexpr int MajorVersion = 1;
inline constexpr int MinorVersion = 1;

// "Korvex v1.1", the start of the windows' captions.
inline std::string TitleWithVersion() {
    return std::string(Title) + " v" + std::to_string(MajorVersion) + "." +
           std::to_string(MinorVersion);
}

} // namespace korvex::AppInfo
