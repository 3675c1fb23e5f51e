/*
 * Reads and resets the process's memory counters through Linux's /proc/self files.
 */
#include "Memory.h"

#include <fstream>
#include <string>

namespace korvex::bench {

namespace {

int64_t StatusField(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(name) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) {
            // The kernel gives kB: for "VmRSS: 2048 kB" stoll skips the blanks and stops at the
            // unit, and 2097152 is returned.
            return std::stoll(line.substr(prefix.size())) * 1024;
        }
    }
    return -1;
}

} // namespace

int64_t Memory::Resident() {
    return StatusField("VmRSS");
}

int64_t Memory::Peak() {
    return StatusField("VmHWM");
}

void Memory::ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

} // namespace korvex::bench
