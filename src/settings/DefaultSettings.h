#pragma once

#include "settings/Settings.h"

#include <array>
#include <cstdint>
#include <string>

namespace korvex {

// The settings file the program writes when there is none, and the settings
// it then goes on with. Note that the output folder it goes on with, "C:\",
// differs in case from the one the file names, "c:\": a second start reads
// the file.
class DefaultSettings {
public:
    static constexpr int32_t BufferSize = 2048;

    // The eleven lines of the default file, without their line ends.
    static std::array<std::string, 11> Lines();
    // The settings after the default file was written.
    static Settings Values();
    // Writes the default file at path, which must not exist: it is created
    // with O_CREAT | O_EXCL | O_NOFOLLOW, so it never writes through a link
    // and never overwrites a file that appeared since the caller looked.
    // False with the system's description otherwise.
    static bool Write(const std::string& path, std::string& error);
};

} // namespace korvex
