#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvex {

// The number a "buffer" value begins with. Blanks, tabs and line feeds
// anywhere in the value are passed over; then come an optional sign, decimal
// digits with at most one ".", and an optional exponent (E or D in either
// case, an optional sign, digits). Reading stops at the first character that
// does not fit; a value that does not begin with a number gives 0. The number
// is rounded to the nearest integer, halves to even.
//
// Returns false, with a description in error, when the rounded number lies
// outside the signed 32-bit range.
bool ParseBufferNumber(std::string_view value, int32_t& number, std::string& error);

} // namespace korvex
