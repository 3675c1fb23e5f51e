/*
 * Copies a byte range out of an archive with plain system calls, carrying one success flag through
 * to the closing of both files.
 */
#include "BlockBytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace korvex::bench {

bool BlockBytes::Write(const std::string& archive, int64_t start, int64_t length,
                       const std::string& path) {
    const int in = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = in >= 0 && out >= 0;
    std::vector<char> buffer(1 << 20);
    int64_t copied = 0;
    while (ok && copied < length) {
        // A length of 2,500,000 is copied as two pieces of 1,048,576 bytes and one of 402,848.
        const auto want = static_cast<std::size_t>(
            std::min<int64_t>(static_cast<int64_t>(buffer.size()), length - copied));
        const ssize_t got = ::pread(in, buffer.data(), want, start + copied);
        // A read of 0 means the archive ended before length bytes, which is a failure, as is a
        // short write.
        ok = got > 0 && ::write(out, buffer.data(), static_cast<std::size_t>(got)) == got;
        copied += got;
    }
    if (in >= 0) {
        ::close(in);
    }
    if (out >= 0) {
        // close comes first in the condition so that it runs even after a failure.
        ok = ::close(out) == 0 && ok;
    }
    return ok;
}

} // namespace korvex::bench
