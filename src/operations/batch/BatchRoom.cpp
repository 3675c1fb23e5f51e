#include "operations/batch/BatchRoom.h"

#include "operations/SizeText.h"

#include <sys/statvfs.h>

namespace korvex {

uint64_t BatchRoom::Needed(const BatchPlan& plan, OverwriteMode mode, const OutputFolder& folder,
                           uint64_t blockSize) {
    const uint64_t unit = blockSize > 0 ? blockSize : 1;
    uint64_t needed = 0;
    for (const BatchItem& item : plan.Items()) {
        if (item.Size <= 0 || (mode == OverwriteMode::Never && folder.Exists(item.FileName))) {
            continue;
        }
        const auto size = static_cast<uint64_t>(item.Size);
        needed += (size + unit - 1) / unit * unit;
    }
    return needed;
}

bool BatchRoom::Check(const BatchPlan& plan, OverwriteMode mode, std::string& error) {
    OutputFolder folder;
    FileError failure;
    if (!folder.Open(plan.Folder(), failure)) {
        return true;
    }
    struct statvfs system {};
    if (::fstatvfs(folder.Descriptor(), &system) != 0) {
        return true;
    }
    const uint64_t free = static_cast<uint64_t>(system.f_bavail) * system.f_frsize;
    // Counting every file first needs no look at the folder: when even that
    // fits, the names that exist need not be looked up one by one (a system
    // call each, as many as the blocks).
    if (mode == OverwriteMode::Never &&
        Needed(plan, OverwriteMode::Always, folder, system.f_frsize) <= free) {
        return true;
    }
    const uint64_t needed = Needed(plan, mode, folder, system.f_frsize);
    if (needed <= free) {
        return true;
    }
    error = "The blocks to extract take " + SizeText::WithBytes(needed) +
            " on the file system of \"" + plan.Folder() + "\", which has " +
            SizeText::WithBytes(free) + " free; nothing was written.";
    return false;
}

} // namespace korvex
