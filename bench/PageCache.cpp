/*
 * Brings a file into the page cache by reading it through and discarding the bytes, either as it
 * is or after dropping its cached pages.
 */
#include "PageCache.h"

#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace korvex::bench {

// The sync must come before DONTNEED, since the kernel does not drop dirty pages.
bool PageCache::ReadBack(const std::string& path) {
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    ::fdatasync(file);
    ::posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED);
    ::posix_fadvise(file, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::vector<char> buffer(1 << 20);
    ssize_t got = 0;
    while ((got = ::read(file, buffer.data(), buffer.size())) > 0) {
    }
    ::close(file);
    // The loop ends with 0 at the end of the file and -1 on a read error.
    return got == 0;
}

void PageCache::Warm(const std::string& path) {
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return;
    }
    std::vector<char> buffer(1 << 20);
    while (::read(file, buffer.data(), buffer.size()) > 0) {
    }
    ::close(file);
}

} // namespace korvex::bench
