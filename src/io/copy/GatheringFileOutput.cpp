/*
 * Short writes collect in gathered_, with used_ counting those not yet in the file. Long writes
 * and kernel copies empty it first, so bytes reach the file in the order they were given. The
 * caller must end with Flush(), or the last gathered bytes stay in memory.
 */
#include "io/copy/GatheringFileOutput.h"

#include <cstring>

namespace korvex {

bool GatheringFileOutput::Flush(FileError& reason) {
    if (used_ == 0) {
        return true;
    }
    const std::size_t count = used_;
    // Cleared before the write, so a later Flush() does not send the same bytes again after a
    // failure.
    used_ = 0;
    return file_.Write(gathered_.Data(), count, reason);
}

bool GatheringFileOutput::Write(const unsigned char* bytes, std::size_t count, FileError& reason) {
    if (!noBuffer_ && !gathered_ && count < capacity_) {
        noBuffer_ = !gathered_.Allocate(capacity_);
    }
    if (noBuffer_ || count >= capacity_) {
        if (!Flush(reason) || !file_.Write(bytes, count, reason)) {
            return false;
        }
    } else {
        // With a capacity of 100 and 80 bytes held, 20 more fit exactly and wait, while 30 more
        // send the 80 out first.
        if (used_ + count > capacity_ && !Flush(reason)) {
            return false;
        }
        std::memcpy(gathered_.Data() + used_, bytes, count);
        used_ += count;
    }
    position_ += static_cast<int64_t>(count);
    return true;
}

bool GatheringFileOutput::KernelCopyPays(const CopySource& source, int64_t sourceOffset) const {
    return source.KernelCopyPays(sourceOffset, position_);
}

bool GatheringFileOutput::CopyFrom(const PosixFile& source, int64_t sourceOffset, std::size_t count,
                                   std::size_t& copied, bool& unsupported, FileError& reason) {
    copied = 0;
    unsupported = false;
    if (!Flush(reason)) {
        return false;
    }
    const bool ok = file_.CopyFrom(source, sourceOffset, count, copied, unsupported, reason);
    position_ += static_cast<int64_t>(copied);
    return ok;
}

} // namespace korvex
