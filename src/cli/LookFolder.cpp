/*
 * Opens a subfolder with openat2 and keeps its descriptor until another one is asked for.
 */
#include "cli/LookFolder.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace korvex::cli {

LookFolder::~LookFolder() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

int LookFolder::Get(const ReadFolder& folder, const std::string& part, bool confined) {
    if (part.empty()) {
        return folder.FolderDescriptor();
    }
    // A failed open is remembered too: the same part gets -1 again without another system call.
    // The descriptor stays owned here, so callers must not close it.
    if (held_ && part == part_) {
        return descriptor_;
    }
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
    part_ = part;
    held_ = true;
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = confined ? RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS : 0;
    descriptor_ = static_cast<int>(
        ::syscall(SYS_openat2, folder.FolderDescriptor(), part.c_str(), &how, sizeof how));
    return descriptor_;
}

} // namespace korvex::cli
