#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvex {

// The program's settings, filled once by ReadINI at start-up and only read
// afterwards.
struct Settings {
    // The most archive paths the settings file may give.
    static constexpr std::size_t MaxArchivePaths = 255;

    std::vector<std::string> ArchivePaths; // entry 1 of the list is ArchivePaths[0]
    std::string OutputDir;
    int32_t BufferSize = 0;
};

} // namespace korvex
