/*
 * Tells whether two paths lead to one file, and records a file's identity, size and times for
 * comparing with a later look. The three lookups differ only in their stat call and share
 * FromStat, so their results can be compared with each other.
 */
#include "io/FileIdentity.h"

#include <filesystem>
#include <system_error>

namespace korvex {

bool IsSameFile(const std::string& first, const std::string& second) {
    std::error_code ec;
    const bool same = std::filesystem::equivalent(first, second, ec);
    // A path that cannot be looked at sets ec and gives false, not an exception.
    return !ec && same;
}

} // namespace korvex

#include <fcntl.h>
#include <sys/stat.h>

namespace korvex {

namespace {

void FromStat(const struct stat& status, FileIdentity& identity) {
    identity.Device = status.st_dev;
    identity.Inode = status.st_ino;
    identity.Size = static_cast<int64_t>(status.st_size);
    identity.ModifiedNs = static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 +
                          static_cast<int64_t>(status.st_mtim.tv_nsec);
    identity.ChangedNs = static_cast<int64_t>(status.st_ctim.tv_sec) * 1000000000 +
                         static_cast<int64_t>(status.st_ctim.tv_nsec);
}

} // namespace

bool FileIdentity::OfPath(const std::string& path, FileIdentity& identity) {
    struct stat status {};
    // On failure identity keeps its earlier values, so the result must be checked before it is
    // used.
    if (::stat(path.c_str(), &status) != 0) {
        return false;
    }
    FromStat(status, identity);
    return true;
}

bool FileIdentity::OfDescriptor(int descriptor, FileIdentity& identity) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return false;
    }
    FromStat(status, identity);
    return true;
}

bool FileIdentity::OfEntry(int folder, const std::string& name, FileIdentity& identity) {
    struct stat status {};
    if (::fstatat(folder, name.c_str(), &status, 0) != 0) {
        return false;
    }
    FromStat(status, identity);
    return true;
}

} // namespace korvex
