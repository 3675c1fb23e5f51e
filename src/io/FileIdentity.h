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

// Which file a path or a descriptor stands for, and the size, modification
// time and status change time it had when looked at: enough to tell later
// that the file at a path is another one now, or has been written to (a
// write that puts the size and modification time back still moves the
// change time).
struct FileIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;
    int64_t Size = 0;
    int64_t ModifiedNs = 0; // st_mtim in nanoseconds
    int64_t ChangedNs = 0;  // st_ctim in nanoseconds

    // Follows links; false when the path or descriptor cannot be looked at.
    static bool OfPath(const std::string& path, FileIdentity& identity);
    static bool OfDescriptor(int descriptor, FileIdentity& identity);
    // The file at name in the folder open as folder (O_PATH will do),
    // following links.
    static bool OfEntry(int folder, const std::string& name, FileIdentity& identity);

    bool SameFile(const FileIdentity& other) const {
        return Device == other.Device && Inode == other.Inode;
    }
    // The same file, of the same size, neither modified nor changed since.
    bool Unchanged(const FileIdentity& other) const {
        return SameFile(other) && Size == other.Size && ModifiedNs == other.ModifiedNs &&
               ChangedNs == other.ChangedNs;
    }
};

} // namespace korvex
