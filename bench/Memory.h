#pragma once

#include <cstdint>

namespace korvex::bench {

// The process's memory as the kernel counts it, in bytes.
class Memory {
public:
    static int64_t Resident();
    static int64_t Peak();
    // Starts a new peak from the current resident size.
    static void ResetPeak();
};

} // namespace korvex::bench
