#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvex::test {

// What a "buffer" value reads as by the rules in settings/BufferNumber.h,
// found by a state machine of its own (not the reader's scanning) and worked
// out with the C library's strtod rather than std::from_chars. strtod
// tells a number too large for a double (HUGE_VAL) from one too small to tell
// from zero, so the range check does not depend on how the number is
// written. Expects the "C" locale, which the tests and fuzz targets keep.
class BufferNumberModel {
public:
    // The rounded number, or std::nullopt when it lies outside 32 bits.
    static std::optional<int32_t> Of(std::string_view value);

    // Empty when ParseBufferNumber agrees with Of(value); otherwise what differs.
    static std::string Disagreement(std::string_view value);
};

} // namespace korvex::test
