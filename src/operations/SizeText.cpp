/*
 * Turns a byte count into short text by picking a binary unit and working out its tenths in
 * integers, so no floating-point error reaches the digits.
 */
#include "operations/SizeText.h"

#include <cstdio>

namespace korvex {

std::string SizeText::Of(uint64_t bytes) {
    if (bytes < 1024) {
        return std::to_string(bytes) + " B";
    }
    static const char* const units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    constexpr int last = sizeof units / sizeof units[0] - 1;
    int unit = 0;
    unsigned __int128 divisor = 1024;
    // Tenths of the unit, rounded half up; exact for every 64-bit count.
    auto tenths = [&] {
        return (static_cast<unsigned __int128>(bytes) * 10 + divisor / 2) / divisor;
    };
    // The test uses the rounded tenths: 1048575 bytes give 10240 tenths of a KiB, so the loop
    // moves on and the text is "1.0 MiB", not "1024.0 KiB".
    while (tenths() >= 10240 && unit < last) {
        divisor *= 1024;
        ++unit;
    }
    const auto value = static_cast<uint64_t>(tenths());
    char text[48];
    std::snprintf(text, sizeof text, "%llu.%llu %s", static_cast<unsigned long long>(value / 10),
                  static_cast<unsigned long long>(value % 10), units[unit]);
    return text;
}

std::string SizeText::WithBytes(uint64_t bytes) {
    return Of(bytes) + " (" + std::to_string(bytes) + (bytes == 1 ? " byte)" : " bytes)");
}

} // namespace korvex
