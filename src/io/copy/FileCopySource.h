#pragma once

#include "io/FileError.h"

#include "io/PosixFile.h"
#include "io/copy/CopySource.h"

namespace korvex {

// An open file as the source of a range copy, read with pread. Its failures
// are the system's short descriptions, and a file shorter than the range is
// "a file ended before its bytes were copied": the caller wraps them in its
// own sentence.
//
// anyOffset: the kernel's copy pays wherever the bytes lie within a page, for
// a caller that gains from the kernel moving the bytes beyond the speed of
// the copy itself (a rewrite reads back only the bytes it wrote itself).
// Otherwise it pays as PosixFile::KernelCopyPays says.
class FileCopySource : public CopySource {
public:
    explicit FileCopySource(PosixFile& file, bool anyOffset = false)
        : file_(file), anyOffset_(anyOffset) {}

    const PosixFile* KernelFile() const override { return &file_; }
    bool ReadExactly(int64_t offset, unsigned char* destination, std::size_t count,
                     FileError& error) override;
    bool KernelCopyPays(int64_t offset, int64_t outputOffset) const override;
    std::string EndedAt(int64_t offset) const override;

private:
    PosixFile& file_;
    bool anyOffset_;
    // Whether the file lies on a network file system: -1 until asked.
    mutable int copiesOnServer_ = -1;
};

} // namespace korvex
