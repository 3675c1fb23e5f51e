/*
 * Mounts a tmpfs inside a temporary folder and detaches it when the object ends, or keeps the
 * reason when that fails.
 */
#include "TmpfsMount.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvex::test {

// base_ is declared before path_, so its folder exists here; it is also destroyed after the
// destructor's body, when the mount is gone.
TmpfsMount::TmpfsMount(const std::string& options) : path_(base_.File("mount")) {
    if (::mkdir(path_.c_str(), 0755) != 0) {
        why_ = std::string("cannot make the mount point: ") + std::strerror(errno);
        return;
    }
    if (::mount("korvex-test", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) !=
        0) {
        why_ = std::string("cannot mount a tmpfs (") + options + "): " + std::strerror(errno) +
               "; the test needs root or CAP_SYS_ADMIN";
        return;
    }
    mounted_ = true;
    ::chmod(path_.c_str(), 0777);
}

TmpfsMount::~TmpfsMount() {
    if (mounted_) {
        ::umount2(path_.c_str(), MNT_DETACH);
    }
}

int TmpfsMount::UseUpInodes(const std::string& folder) {
    int made = 0;
    for (;;) {
        const std::string name = folder + "/.filler-" + std::to_string(made);
        // O_EXCL makes each success a new inode. An error of another kind, such as a name already
        // taken, ends the count too.
        const int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor < 0) {
            return made;
        }
        ::close(descriptor);
        ++made;
    }
}

} // namespace korvex::test
