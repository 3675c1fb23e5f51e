#pragma once

#include <cstdint>
#include <string>

namespace korvex::bench {

// A file holding exactly one block's data bytes, for the baselines that copy
// them (cp, cat, a bare loop).
class BlockBytes {
public:
    // Copies length bytes from start in the archive to a new file at path, a
    // megabyte at a time. False when any of it cannot be read or written.
    static bool Write(const std::string& archive, int64_t start, int64_t length,
                      const std::string& path);
};

} // namespace korvex::bench
