/*
 * Passes writes and kernel copies on to the file and keeps position_ in step with them, because
 * KernelCopyPays judges the next copy by that position.
 */
#include "io/copy/FileCopyOutput.h"

namespace korvex {

bool FileCopyOutput::Write(const unsigned char* bytes, std::size_t count, FileError& reason) {
    if (!file_.Write(bytes, count, reason)) {
        return false;
    }
    position_ += static_cast<int64_t>(count);
    return true;
}

bool FileCopyOutput::KernelCopyPays(const CopySource& source, int64_t sourceOffset) const {
    return source.KernelCopyPays(sourceOffset, position_);
}

bool FileCopyOutput::CopyFrom(const PosixFile& source, int64_t sourceOffset, std::size_t count,
                              std::size_t& copied, bool& unsupported, FileError& reason) {
    const bool ok = file_.CopyFrom(source, sourceOffset, count, copied, unsupported, reason);
    // Added on failure too: copied counts what reached the file before the error.
    position_ += static_cast<int64_t>(copied);
    return ok;
}

} // namespace korvex
