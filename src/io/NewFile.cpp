#include "NewFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvex {

namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

bool NewFile::Exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

std::string NewFile::ReadBackPath() {
    if (!TemporaryPath().empty()) {
        return TemporaryPath();
    }
    return "/proc/self/fd/" + std::to_string(File().Descriptor());
}

bool NewFile::Open(const std::string& target, bool overwrite, std::string& reason) {
    target_ = target;
    overwrite_ = overwrite;
    if (!overwrite && Exists(target)) {
        reason = PosixFile::SystemText(EEXIST);
        return false;
    }
    // The replacement would write an existing target in place when its
    // folder takes no new file; that is never wanted here.
    if (::access(FolderOf(target).c_str(), W_OK | X_OK) != 0) {
        reason = PosixFile::SystemText(errno);
        return false;
    }
    if (!replacement_.Open(target, reason)) {
        return false;
    }
    if (replacement_.InPlace()) {
        replacement_.Abandon();
        reason = "no temporary file can be made in its folder";
        return false;
    }
    return true;
}

bool NewFile::Commit(std::string& reason) {
    if (overwrite_) {
        return replacement_.Commit(reason);
    }
    // A temporary file without a name (O_TMPFILE) is linked through its
    // descriptor.
    const std::string source = ReadBackPath();
    if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        std::string ignored;
        if (!File().Close(ignored)) {
            // written and flushed already
        }
        Abandon(); // removes the temporary name; the file stays under target
        return true;
    }
    const int code = errno;
    if (code == EEXIST || Exists(target_)) {
        reason = PosixFile::SystemText(EEXIST);
        Abandon();
        return false;
    }
    // A file system without hard links: the name is still free.
    return replacement_.Commit(reason);
}

} // namespace korvex
