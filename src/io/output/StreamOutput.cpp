/*
 * Sends bytes to a descriptor owned elsewhere, either from memory with write() or from another
 * file inside the kernel. The constructor sorts the descriptor into a kind once, and that kind
 * decides whether a kernel copy is worthwhile and which system call does it. Both ways loop over
 * partial transfers, repeat interrupted calls and share one wait for a full non-blocking
 * descriptor.
 */
#include "io/output/StreamOutput.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvex {

namespace {

// Codes taken to mean that this pair of descriptors does not support the call, as opposed to a
// failure such as ENOSPC or EIO. EXDEV, for one, is how copy_file_range can refuse two different
// file systems.
bool KernelCannot(int code) {
    return code == EXDEV || code == EINVAL || code == ENOSYS || code == EOPNOTSUPP ||
           code == ENOTSUP || code == EBADF || code == EPERM || code == ETXTBSY;
}

} // namespace

// When fstat fails the kind stays Other, which leaves plain writes as the only way out.
StreamOutput::StreamOutput(int descriptor) : descriptor_(descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) == 0) {
        if (S_ISREG(status.st_mode)) {
            kind_ = Kind::File;
        } else if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) {
            kind_ = Kind::Pipe;
        }
    }
    const int flags = ::fcntl(descriptor, F_GETFL);
    append_ = flags >= 0 && (flags & O_APPEND) != 0;
}

bool StreamOutput::WaitWritable(FileError& reason) {
    pollfd entry{descriptor_, POLLOUT, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, -1);
        // poll also returns a positive count for POLLERR or POLLHUP. That counts as ready here,
        // and the repeated transfer then meets the real error.
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            reason.Set(errno);
            return false;
        }
    }
}

bool StreamOutput::Write(const unsigned char* bytes, std::size_t count, FileError& reason) {
    std::size_t written = 0;
    while (written < count) {
        const ssize_t wrote = ::write(descriptor_, bytes + written, count - written);
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (!WaitWritable(reason)) {
                    return false;
                }
                continue;
            }
            reason.Set(errno);
            return false;
        }
        // Without this a write that takes nothing would keep the loop spinning for ever.
        if (wrote == 0) {
            reason.Set(EIO);
            return false;
        }
        written += static_cast<std::size_t>(wrote);
    }
    return true;
}

bool StreamOutput::KernelCopyPays(const CopySource& source, int64_t sourceOffset) const {
    switch (kind_) {
    case Kind::Pipe:
        return true;
    case Kind::File: {
        if (append_) {
            return false;
        }
        // Asked anew on each call, because every write moves the position.
        const off_t position = ::lseek(descriptor_, 0, SEEK_CUR);
        return position >= 0 && source.KernelCopyPays(sourceOffset, position);
    }
    case Kind::Other:
        break;
    }
    return false;
}

bool StreamOutput::CopyFrom(const PosixFile& source, int64_t sourceOffset, std::size_t count,
                            std::size_t& copied, bool& unsupported, FileError& reason) {
    copied = 0;
    unsupported = false;
    if (kind_ == Kind::Other) {
        unsupported = true;
        reason.Set(EINVAL);
        return false;
    }
    // The kernel advances this local offset, so the source descriptor's own position stays put.
    // The null output offset makes copy_file_range write at the output's current position and move
    // it, so a later Write continues right behind.
    auto offset = static_cast<off_t>(sourceOffset);
    while (copied < count) {
        const std::size_t rest = count - copied;
        const ssize_t moved =
            kind_ == Kind::File
                ? ::copy_file_range(source.Descriptor(), &offset, descriptor_, nullptr, rest, 0)
                : ::sendfile(descriptor_, source.Descriptor(), &offset, rest);
        if (moved < 0) {
            const int code = errno;
            if (code == EINTR) {
                continue;
            }
            if (code == EAGAIN || code == EWOULDBLOCK) {
                if (!WaitWritable(reason)) {
                    return false;
                }
                continue;
            }
            // Bytes moved by earlier rounds still count. With count 100, a first call moving 60
            // and a second failing with EINVAL, copied is 60 and the caller goes on from
            // sourceOffset + 60.
            unsupported = KernelCannot(code);
            reason.Set(code);
            return false;
        }
        if (moved == 0) {
            break; // the source ended
        }
        copied += static_cast<std::size_t>(moved);
    }
    return true;
}

} // namespace korvex
