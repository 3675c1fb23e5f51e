#pragma once

#include <cstdint>
#include <string>

namespace korvex {

// Sizes as korvex-cli prints them and as messages name them, the same text in
// the window and on the command line.
class SizeText {
public:
    // "512 B" below 1024 bytes, else one decimal in the largest binary unit
    // that leaves at least 1: "12.3 KiB", "1.5 MiB", "1.0 GiB"; tenths are
    // rounded half up, and a figure that rounds to 1024.0 takes the next unit.
    static std::string Of(uint64_t bytes);
    // Of(bytes) with the exact count after it: "1.0 GiB (1073741824 bytes)".
    static std::string WithBytes(uint64_t bytes);
};

} // namespace korvex
