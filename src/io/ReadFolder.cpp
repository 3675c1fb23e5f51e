/*
 * Opens files for reading by names relative to a folder held as an O_PATH descriptor, so the
 * folder must be opened first. A confined name is first checked as text, then resolved by openat2,
 * or walked one part at a time when the kernel call is switched off or turned down. Whichever way
 * a descriptor is obtained, it ends in PosixFile::Adopt, which has the last word on whether the
 * file is accepted. Refusals over where a name leads carry code 0 and a fixed text, while system
 * failures carry errno.
 */
#include "io/ReadFolder.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <sstream>
#include <vector>

namespace korvex {

namespace {

std::atomic<bool> openat2Allowed{true};

constexpr const char* LeadsOut = "it lies outside the folder";
constexpr const char* ThroughLink = "it is reached through a link, which is not followed";

// The parts of a relative name, without empty and "." parts; false when a
// part is "..".
bool PartsOf(const std::string& name, std::vector<std::string>& parts) {
    // "a//./b" splits into "a", "", "." and "b" and leaves a and b. "a/../b" is refused although
    // it would end inside the folder, and parts then still holds a.
    std::istringstream text(name);
    std::string part;
    while (std::getline(text, part, '/')) {
        if (part == "..") {
            return false;
        }
        if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
    }
    return true;
}

// Owns one descriptor, with a negative value meaning none. Copying is deleted because two owners
// would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return descriptor_; }
    void Reset(int descriptor) {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
        descriptor_ = descriptor;
    }

private:
    int descriptor_;
};

} // namespace

ReadFolder::~ReadFolder() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

void ReadFolder::AllowOpenat2(bool allow) {
    openat2Allowed = allow;
}

bool ReadFolder::Open(const std::string& path, FileError& reason) {
    const int descriptor =
        ::open(path.empty() ? "." : path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        reason.Set(errno);
        return false;
    }
    // The old folder is closed only after the new one has opened, so a failed Open leaves the
    // earlier folder in use.
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
    descriptor_ = descriptor;
    return true;
}

ReadFolder::Result ReadFolder::OpenFile(const std::string& name, bool confined, PosixFile& file,
                                        FileError& reason) const {
    constexpr int Flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (!confined) {
        const int descriptor = ::openat(descriptor_, name.c_str(), Flags);
        if (descriptor < 0) {
            reason.Set(errno);
            return Result::Failed;
        }
        return file.Adopt(descriptor, reason, Flags) ? Result::Opened : Result::Failed;
    }
    // The parts serve only as a check here; openat2 below gets the name as written.
    std::vector<std::string> parts;
    if (name.empty() || name.front() == '/' || !PartsOf(name, parts)) {
        reason.Set(0, LeadsOut);
        return Result::Outside;
    }
    if (openat2Allowed) {
        // Zeroed first, because openat2 rejects a non-zero mode when no file is being created.
        open_how how{};
        how.flags = Flags;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        const long descriptor = ::syscall(SYS_openat2, descriptor_, name.c_str(), &how, sizeof how);
        if (descriptor >= 0) {
            return file.Adopt(static_cast<int>(descriptor), reason, Flags) ? Result::Opened
                                                                    : Result::Failed;
        }
        // EXDEV reports a step out of the folder; ELOOP a magic link or too many links.
        if (errno == EXDEV || errno == ELOOP) {
            reason.Set(0, LeadsOut);
            return Result::Outside;
        }
        // A kernel without openat2 (ENOSYS), a filter that forbids it
        // (EPERM) or one that knows fewer of its flags (EINVAL, E2BIG):
        // part by part then.
        if (errno != ENOSYS && errno != EPERM && errno != EINVAL && errno != E2BIG) {
            reason.Set(errno);
            return Result::Failed;
        }
    }
    return OpenPartByPart(name, file, reason);
}

ReadFolder::Result ReadFolder::OpenPartByPart(const std::string& name, PosixFile& file,
                                              FileError& reason) const {
    std::vector<std::string> parts;
    // The result can be ignored: OpenFile has already refused any name with a ".." part.
    PartsOf(name, parts);
    // "." passes the check in OpenFile but leaves no parts, and parts.back() below needs at least
    // one.
    if (parts.empty()) {
        reason.Set(0, LeadsOut);
        return Result::Outside;
    }
    // A duplicate, since Reset closes what it holds and the folder's own descriptor must outlive
    // the walk.
    Descriptor current(::dup(descriptor_));
    if (current.Get() < 0) {
        reason.Set(errno);
        return Result::Failed;
    }
    // Stops before the last part: for "a/b/c" it steps through a and b, and c is opened below as
    // the file.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const int next = ::openat(current.Get(), parts[i].c_str(),
                                  O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            // O_PATH with O_NOFOLLOW opens a link itself, which is then no
            // folder: tell a link from anything else.
            const int error = errno;
            // The error was saved above because fstatat may overwrite errno.
            struct stat status {};
            if (::fstatat(current.Get(), parts[i].c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(status.st_mode)) {
                reason.Set(0, ThroughLink);
                return Result::Outside;
            }
            reason.Set(error);
            return Result::Failed;
        }
        // The parent can be closed now that the next folder is open.
        current.Reset(next);
    }
    const int descriptor = ::openat(current.Get(), parts.back().c_str(),
                                    O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    // Without O_PATH, O_NOFOLLOW makes a link in the last place fail with ELOOP, so no second look
    // is needed.
    if (descriptor < 0) {
        if (errno == ELOOP) {
            reason.Set(0, ThroughLink);
            return Result::Outside;
        }
        reason.Set(errno);
        return Result::Failed;
    }
    return file.Adopt(descriptor, reason) ? Result::Opened : Result::Failed;
}

} // namespace korvex
