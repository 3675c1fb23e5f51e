/*
 * Keeps one folder descriptor that Lookup and Exists work from, so both need a successful Open
 * first; path_ only serves to give paths back. When opening fails, NotAFolder looks at the path
 * again to put the error into words.
 */
#include "io/output/OutputFolder.h"

#include "io/PosixFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace korvex {

OutputFolder::~OutputFolder() {
    Close();
}

void OutputFolder::Close() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        // Marks the folder closed, so the destructor cannot close a number that has since gone to
        // another file.
        descriptor_ = -1;
    }
}

std::string OutputFolder::NotAFolder(const std::string& path, int error) {
    struct stat status {};
    // ENOENT fits both a missing entry and a link whose target is missing; lstat succeeds only for
    // the link.
    if (error == ENOENT && ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        return "it is a link to nothing";
    }
    if (error == ENOTDIR && ::stat(path.c_str(), &status) == 0) {
        if (S_ISREG(status.st_mode)) {
            return "it is an ordinary file, not a folder";
        }
        if (!S_ISDIR(status.st_mode)) {
            return "it is " + PosixFile::KindOf(status.st_mode) + ", not a folder";
        }
    }
    return PosixFile::SystemText(error);
}

bool OutputFolder::Open(const std::string& path, FileError& error) {
    Close();
    path_ = path;
    const char* name = path.empty() ? "." : path.c_str();
    int descriptor = -1;
    do {
        // O_DIRECTORY refuses anything else before it is opened, so a FIFO
        // or a device is never opened; O_NONBLOCK is only a second guard.
        descriptor = ::open(name, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        // Saved at once, because the calls in NotAFolder can change errno.
        const int code = errno;
        error.Set(code, NotAFolder(name, code));
        return false;
    }
    descriptor_ = descriptor;
    return true;
}

std::string OutputFolder::PathOf(const std::string& name) const {
    if (path_.empty()) {
        return name;
    }
    // Both "out" and "out/" give "out/a" for the name "a".
    return path_.back() == '/' ? path_ + name : path_ + "/" + name;
}

bool OutputFolder::Lookup(const std::string& name, struct stat& status, int& error) const {
    if (::fstatat(descriptor_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        error = errno;
        return false;
    }
    error = 0;
    return true;
}

bool OutputFolder::Exists(const std::string& name) const {
    struct stat status {};
    int error = 0;
    // A lookup that fails for another reason, such as a denied permission, also gives false;
    // Lookup's error tells the cases apart.
    return Lookup(name, status, error);
}

} // namespace korvex
