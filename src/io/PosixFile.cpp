/*
 * Wraps one file descriptor and offers positioned reads, writes at the file position, copies
 * inside the kernel, truncating, flushing and closing. The opening methods go through OpenChecked,
 * which opens without blocking and hands the descriptor to Adopt, where the open file itself is
 * checked and blocking mode restored. Failures come back as false with a FileError. Size and mode
 * are taken when the descriptor is taken over, and Write and CopyFrom do not update the size.
 */
#include "io/PosixFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <system_error>
#include <unistd.h>

namespace korvex {

namespace {

// Shared by all PosixFile objects; when false, CopyFrom reports unsupported before it touches
// either file.
bool kernelCopyAllowed = true;

} // namespace

void PosixFile::AllowKernelCopy(bool allow) {
    kernelCopyAllowed = allow;
}

PosixFile::~PosixFile() {
    Discard();
}

std::string PosixFile::SystemText(int error) {
    // Code 0 would be described as success, so a failure without a code reads as an I/O error.
    return std::error_code(error != 0 ? error : EIO, std::generic_category()).message();
}

// An empty result means an ordinary file; the callers test for that.
std::string PosixFile::KindOf(mode_t mode) {
    if (S_ISREG(mode)) {
        return {};
    }
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "a special file";
}

std::string PosixFile::SpecialKind(const std::string& path) {
    struct stat status {};
    // A path that cannot be looked at also gives an empty kind, so a file still to be created
    // passes and other failures are reported by the open that follows.
    if (::stat(path.c_str(), &status) != 0) {
        return {};
    }
    return KindOf(status.st_mode);
}

std::string PosixFile::NotOrdinary(const std::string& kind) {
    return "it is " + kind + ", not an ordinary file";
}

bool PosixFile::Fail(int code, FileError& reason) {
    reason.Set(code);
    return false;
}

bool PosixFile::OpenChecked(const std::string& path, int flags, mode_t mode, bool checkFirst,
                            FileError& reason) {
    Discard();
    // A path that already names something other than an ordinary file is
    // refused before it is opened at all: opening a device may act on it.
    if (checkFirst) {
        const std::string kind = SpecialKind(path);
        if (!kind.empty()) {
            reason.Set(0, NotOrdinary(kind));
            return false;
        }
    }
    int descriptor = -1;
    do {
        // O_NONBLOCK keeps the open from waiting, for instance on a FIFO that took the file's
        // place after the check. O_NOCTTY keeps a terminal from becoming the controlling one, and
        // O_CLOEXEC keeps the descriptor out of programs started later.
        descriptor = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        return Fail(errno, reason);
    }
    return Adopt(descriptor, reason, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// Takes ownership of descriptor whatever the outcome: it is kept on success and closed on failure,
// so the caller must not close it.
bool PosixFile::Adopt(int descriptor, FileError& reason, int openFlags) {
    Discard();
    // What was opened may not be what a test saw: check the open file.
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        // Saved first, because close() may overwrite errno.
        const int code = errno;
        ::close(descriptor);
        return Fail(code, reason);
    }
    if (!S_ISREG(status.st_mode)) {
        reason.Set(0, NotOrdinary(KindOf(status.st_mode)));
        ::close(descriptor);
        return false;
    }
    // Where the caller knows the flags it opened with, the status flags need
    // not be asked for: F_SETFL takes only the status flags among them.
    const int statusFlags = openFlags >= 0 ? openFlags : ::fcntl(descriptor, F_GETFL);
    if (statusFlags < 0 || ((statusFlags & O_NONBLOCK) != 0 &&
                            ::fcntl(descriptor, F_SETFL, statusFlags & ~O_NONBLOCK) != 0)) {
        const int code = errno;
        ::close(descriptor);
        return Fail(code, reason);
    }
    descriptor_ = descriptor;
    size_ = static_cast<int64_t>(status.st_size);
    mode_ = status.st_mode;
    return true;
}

// Makes no system call to check the descriptor: the caller must pass a newly created, empty
// ordinary file. Of mode only the permission, set-id and sticky bits are used.
void PosixFile::AdoptCreated(int descriptor, mode_t mode) {
    Discard();
    descriptor_ = descriptor;
    size_ = 0;
    mode_ = S_IFREG | (mode & 07777);
}

bool PosixFile::OpenForReading(const std::string& path, FileError& reason) {
    return OpenChecked(path, O_RDONLY, 0, true, reason);
}

bool PosixFile::OpenForWriting(const std::string& path, FileError& reason) {
    // There is no O_TRUNC, so existing content stays until Truncate() is called.
    return OpenChecked(path, O_WRONLY | O_CREAT, 0666, true, reason);
}

bool PosixFile::CreateNew(const std::string& path, mode_t mode, FileError& reason) {
    // O_EXCL already refuses any existing name, a link included, so no check is made first.
    return OpenChecked(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode, false, reason);
}

// Reads without moving the file position. Reaching the end is a success with got below count: 100
// bytes asked at offset 40 of a 100-byte file give 60, then 0, and return true with got at 60.
bool PosixFile::ReadAt(int64_t offset, unsigned char* destination, std::size_t count,
                       std::size_t& got, FileError& reason) {
    got = 0;
    while (got < count) {
        const ssize_t read = ::pread(descriptor_, destination + got, count - got,
                                     static_cast<off_t>(offset + static_cast<int64_t>(got)));
        if (read < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail(errno, reason);
        }
        if (read == 0) {
            break; // the end of the file
        }
        got += static_cast<std::size_t>(read);
    }
    return true;
}

// Appends to content, which is not cleared first and keeps the chunks already read when a later
// one fails.
bool PosixFile::ReadAll(std::string& content, FileError& reason) {
    unsigned char chunk[64 * 1024];
    int64_t offset = 0;
    for (;;) {
        std::size_t got = 0;
        if (!ReadAt(offset, chunk, sizeof chunk, got, reason)) {
            return false;
        }
        content.append(reinterpret_cast<const char*>(chunk), got);
        offset += static_cast<int64_t>(got);
        // A short chunk marks the end; a file of exactly 64 KiB takes a second round that gets 0
        // bytes.
        if (got < sizeof chunk) {
            return true;
        }
    }
}

bool PosixFile::Write(const void* bytes, std::size_t count, FileError& reason) {
    const auto* from = static_cast<const unsigned char*>(bytes);
    std::size_t written = 0;
    while (written < count) {
        const ssize_t wrote = ::write(descriptor_, from + written, count - written);
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail(errno, reason);
        }
        // Without this, a write that makes no progress would loop forever.
        if (wrote == 0) {
            return Fail(EIO, reason);
        }
        written += static_cast<std::size_t>(wrote);
    }
    return true;
}

// Writes at this file's current position, as Write does. On failure copied still counts what
// earlier calls moved, so a caller that sees unsupported can carry on by other means from there.
bool PosixFile::CopyFrom(const PosixFile& source, int64_t sourceOffset, std::size_t count,
                         std::size_t& copied, bool& unsupported, FileError& reason) {
    copied = 0;
    unsupported = false;
    if (!kernelCopyAllowed) {
        unsupported = true;
        return Fail(ENOSYS, reason);
    }
    // The kernel advances this local offset, which leaves the source's file position alone.
    auto offset = static_cast<off_t>(sourceOffset);
    while (copied < count) {
        const ssize_t moved =
            ::copy_file_range(source.descriptor_, &offset, descriptor_, nullptr, count - copied, 0);
        if (moved < 0) {
            const int code = errno;
            if (code == EINTR) {
                continue;
            }
            // The kernel or the file systems cannot copy between these two
            // files; nothing was copied by this call.
            unsupported = code == EXDEV || code == EINVAL || code == ENOSYS || code == EOPNOTSUPP ||
                          code == ENOTSUP || code == EBADF || code == EPERM || code == ETXTBSY;
            return Fail(code, reason);
        }
        if (moved == 0) {
            break; // the source ended
        }
        copied += static_cast<std::size_t>(moved);
    }
    return true;
}

bool PosixFile::KernelCopyPays(bool copiesOnServer, int64_t sourceOffset,
                               int64_t destinationOffset) {
    static const int64_t page = ::sysconf(_SC_PAGESIZE) > 0 ? ::sysconf(_SC_PAGESIZE) : 4096;
    // The copy pays when both offsets lie equally far into a page. With 4096-byte pages, 5000 and
    // 904 differ by 4096 and qualify, while 5000 and 1000 differ by 4000 and do not.
    return copiesOnServer || (sourceOffset - destinationOffset) % page == 0;
}

bool PosixFile::KernelCopyPays(const PosixFile& source, int64_t sourceOffset,
                               int64_t destinationOffset) {
    // The arithmetic comes first, so the file system is asked only when the offsets do not line
    // up.
    return KernelCopyPays(false, sourceOffset, destinationOffset) || CopiesOnServer(source);
}

bool PosixFile::CopiesOnServer(const PosixFile& file) {
    struct statfs system {};
    if (::fstatfs(file.descriptor_, &system) != 0) {
        // When the file system cannot be told, the alignment of the offsets alone decides.
        return false;
    }
    // NFS, SMB, SMB2, CIFS, Ceph.
    switch (static_cast<uint32_t>(system.f_type)) {
    case 0x6969U:
    case 0x517BU:
    case 0xFE534D42U:
    case 0xFF534D42U:
    case 0x00C36400U:
        return true;
    default:
        return false;
    }
}

bool PosixFile::Truncate(FileError& reason) {
    if (::ftruncate(descriptor_, 0) != 0) {
        return Fail(errno, reason);
    }
    // The file position does not move: after earlier writes, the next Write continues at the old
    // position and leaves a gap that reads as zeros.
    size_ = 0;
    return true;
}

bool PosixFile::Sync(FileError& reason) {
    while (::fsync(descriptor_) != 0) {
        if (errno != EINTR) {
            return Fail(errno, reason);
        }
    }
    return true;
}

bool PosixFile::Close(FileError& reason) {
    const int descriptor = descriptor_;
    // Cleared before closing, so the destructor cannot close the same number again after it has
    // been given to another file.
    descriptor_ = -1;
    // close() may report a failure to write back; on Linux the descriptor is
    // gone whatever it returns, so it is never retried.
    if (descriptor >= 0 && ::close(descriptor) != 0 && errno != EINTR) {
        return Fail(errno, reason);
    }
    return true;
}

// Drops any close error, so a writer that needs to know about it calls Close() first. Does nothing
// when no file is held.
void PosixFile::Discard() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
}

} // namespace korvex
