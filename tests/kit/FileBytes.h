#pragma once

#include <optional>
#include <string>

namespace korvex {

// Whole-file helpers for the programs that write and check archives.

// Writes bytes to a file; returns false on failure.
bool WriteFile(const std::string& path, const std::string& bytes);
// The whole content of a file, or std::nullopt when it cannot be read.
std::optional<std::string> ReadFile(const std::string& path);

} // namespace korvex
