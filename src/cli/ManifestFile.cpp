#include "cli/ManifestFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvex::cli {

namespace {

// A name of one part, neither "." nor "..".
bool OnePart(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

} // namespace

ReadFolder::Result ManifestFile::Look(std::string& reason, LookFolder& folders) {
    // An ordinary file that stands under a name of one part (not a link,
    // where the files must lie inside the folder) in a folder the kernel
    // opened inside the manifest's folder cannot lead out of it: its identity
    // and whether it may be read are two calls, without opening it. Anything
    // else is opened, which tells what it is.
    const std::size_t slash = name_.rfind('/');
    const std::string last = slash == std::string::npos ? name_ : name_.substr(slash + 1);
    const int folder =
        OnePart(last)
            ? folders.Get(folder_,
                          slash == std::string::npos ? std::string() : name_.substr(0, slash),
                          confined_)
            : -1;
    if (folder >= 0) {
        const int link = confined_ ? AT_SYMLINK_NOFOLLOW : 0;
        struct stat status {};
        if (::fstatat(folder, last.c_str(), &status, link) == 0 && S_ISREG(status.st_mode) &&
            ::faccessat(folder, last.c_str(), R_OK, AT_EACCESS | link) == 0) {
            identity_.Device = status.st_dev;
            identity_.Inode = status.st_ino;
            identity_.Size = static_cast<int64_t>(status.st_size);
            identity_.ModifiedNs = static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 +
                                   static_cast<int64_t>(status.st_mtim.tv_nsec);
            identity_.ChangedNs = static_cast<int64_t>(status.st_ctim.tv_sec) * 1000000000 +
                                  static_cast<int64_t>(status.st_ctim.tv_nsec);
            return ReadFolder::Result::Opened;
        }
    }
    PosixFile file;
    FileError failure;
    const ReadFolder::Result opened = folder_.OpenFile(name_, confined_, file, failure);
    if (opened != ReadFolder::Result::Opened) {
        reason = failure.Text;
        return opened;
    }
    if (!FileIdentity::OfDescriptor(file.Descriptor(), identity_)) {
        reason = PosixFile::SystemText(errno);
        return ReadFolder::Result::Failed;
    }
    return ReadFolder::Result::Opened;
}

bool ManifestFile::Reopen(PosixFile& file, FileError& reason) const {
    const std::string which = "\"" + name_ + "\" (block " + std::to_string(block_) + ")";
    FileError why;
    if (folder_.OpenFile(name_, confined_, file, why) != ReadFolder::Result::Opened) {
        reason.Set(why.Code, "cannot open " + which + " again: " + why.Text);
        return false;
    }
    FileIdentity now;
    if (!FileIdentity::OfDescriptor(file.Descriptor(), now) || !now.Unchanged(identity_)) {
        file.Discard();
        reason.Set(0, which + " has changed since the pack began");
        return false;
    }
    return true;
}

} // namespace korvex::cli
