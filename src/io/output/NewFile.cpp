#include "io/output/NewFile.h"

#include "io/FileError.h"

#include <cerrno>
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
    return "/proc/self/fd/" + std::to_string(File().Descriptor());
}

bool NewFile::Open(const std::string& target, bool overwrite, FileError& reason) {
    // A new archive is never written in place (the safe output file does
    // not unless asked); a folder that takes no new file is said at once.
    if (overwrite && ::access(FolderOf(target).c_str(), W_OK | X_OK) != 0) {
        reason.Set(errno);
        return false;
    }
    FileError error;
    if (!replacement_.Open(
            target, overwrite ? SafeOutputFile::Mode::Replace : SafeOutputFile::Mode::NewOnly,
            error)) {
        reason = error;
        return false;
    }
    return true;
}

bool NewFile::Commit(FileError& reason) {
    FileError error;
    if (!replacement_.Commit(error)) {
        reason = error;
        Abandon(); // a name taken meanwhile keeps the file waiting otherwise
        return false;
    }
    return true;
}

} // namespace korvex
