/*
 * Holds the fixed texts of log entries as constants of a namespace. LogEntry defines the same
 * texts separately, so a change here does not reach the entries it builds.
 */
#pragma once

#include <string_view>

namespace korvex::LogText {

inline constexpr std::string_view NewLine = "\r\n";
inline constexpr std::string_view ErrorHeading = "--- Error --------------";
inline constexpr std::string_view LoadedHeading = "--- File info loaded ---";
inline constexpr std::string_view DoneHeading = "--- Done ---------------";
// Starts with a space because it directly follows a number.
inline constexpr std::string_view Blocks = " blocks";
inline constexpr std::string_view LoadAborted = "Action aborted by user.";
inline constexpr std::string_view ExtractionAborted = "Extraction was aborted by user.";
inline constexpr std::string_view Extracted = " successfully extracted.";
inline constexpr std::string_view Buffer = "Buffer: ";

} // namespace korvex::LogText
