#pragma once

#include "io/FileError.h"

#include "io/PosixFile.h"
#include "io/copy/CopySource.h"

namespace korvex {

// An open file as the source of a range copy, read with pread. Its failures
// are the system's short descriptions, and a file shorter than the range is
// "a file ended before its bytes were copied": the caller wraps them in its
// own sentence.
class FileCopySource : public CopySource {
public:
    explicit FileCopySource(PosixFile& file) : file_(file) {}

    const PosixFile* KernelFile() const override { return &file_; }
    bool ReadExactly(int64_t offset, unsigned char* destination, std::size_t count,
                     FileError& error) override;
    bool KernelCopyPays(int64_t offset, int64_t outputOffset) const override;
    std::string EndedAt(int64_t offset) const override;

private:
    PosixFile& file_;
    // Whether the file lies on a network file system: -1 until asked.
    mutable int copiesOnServer_ = -1;
};

} // namespace korvex
