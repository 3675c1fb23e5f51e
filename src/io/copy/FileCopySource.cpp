/*
 * Reads a piece with one ReadAt call, treats a short read as a failure, and decides whether a
 * kernel copy pays from the offsets first and the file system second.
 */
#include "io/copy/FileCopySource.h"

namespace korvex {

bool FileCopySource::ReadExactly(int64_t offset, unsigned char* destination, std::size_t count,
                                 FileError& error) {
    std::size_t got = 0;
    if (!file_.ReadAt(offset, destination, count, got, error)) {
        return false;
    }
    if (got != count) {
        error.Set(0, EndedAt(offset + static_cast<int64_t>(got)));
        return false;
    }
    return true;
}

bool FileCopySource::KernelCopyPays(int64_t offset, int64_t outputOffset) const {
    if (anyOffset_ || PosixFile::KernelCopyPays(false, offset, outputOffset)) {
        return true;
    }
    // The answer is kept, so the file is asked at most once, and only when the offsets alone do
    // not settle it.
    if (copiesOnServer_ < 0) {
        copiesOnServer_ = PosixFile::CopiesOnServer(file_) ? 1 : 0;
    }
    return copiesOnServer_ == 1;
}

std::string FileCopySource::EndedAt(int64_t) const {
    return "a file ended before its bytes were copied";
}

} // namespace korvex
