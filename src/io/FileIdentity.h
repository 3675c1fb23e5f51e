#pragma once

#include <string>

namespace korvex {

// True when both paths name one existing file, however they are spelled:
// through links, relative parts or hard links.
bool IsSameFile(const std::string& first, const std::string& second);

} // namespace korvex
