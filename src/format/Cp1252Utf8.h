#pragma once

#include <string>
#include <string_view>

namespace korvex {

// The bytes of a Windows-1252 text as UTF-8. Every byte has a character, so
// the result is always valid UTF-8.
std::string Cp1252ToUtf8(std::string_view bytes);

} // namespace korvex
