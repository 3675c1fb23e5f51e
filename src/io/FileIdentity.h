#pragma once

#include <string>

namespace korvex {

// True when both paths name one existing file, however they are spelled:
// through links, relative parts or hard links.
bool IsSameFile(const std::string& first, const std::string& second);

} // namespace korvex

#include <cstdint>
#include <sys/types.h>

namespace korvex {

// Which file a path or a descriptor stands for, and the size and change time
// it had when looked at: enough to tell later that the file at a path is
// another one now, or has been written to.
struct FileIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;
    int64_t Size = 0;
    int64_t ModifiedNs = 0; // st_mtim in nanoseconds

    // Follows links; false when the path or descriptor cannot be looked at.
    static bool OfPath(const std::string& path, FileIdentity& identity);
    static bool OfDescriptor(int descriptor, FileIdentity& identity);

    bool SameFile(const FileIdentity& other) const {
        return Device == other.Device && Inode == other.Inode;
    }
    // The same file, of the same size, not modified since.
    bool Unchanged(const FileIdentity& other) const {
        return SameFile(other) && Size == other.Size && ModifiedNs == other.ModifiedNs;
    }
};

} // namespace korvex
