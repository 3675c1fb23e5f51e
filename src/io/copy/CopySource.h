#pragma once

#include "io/FileError.h"

#include "io/PosixFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvex {

// Where a range copy (see RangeCopy) takes its bytes from. The source reads
// them in its own way and describes its own failures in the words its
// callers log; where it is an open file, the kernel may move its bytes
// instead.
class CopySource {
public:
    virtual ~CopySource() = default;

    // The open file the kernel may copy from; null when the bytes are not in
    // a file (they are always read then).
    virtual const PosixFile* KernelFile() const = 0;
    // Reads exactly count bytes at offset into destination; false with a
    // description when a read fails or the source ends first.
    virtual bool ReadExactly(int64_t offset, unsigned char* destination, std::size_t count,
                             FileError& error) = 0;
    // Whether moving bytes from offset to an output file at position
    // outputOffset is worth doing in the kernel (see PosixFile::KernelCopyPays).
    virtual bool KernelCopyPays(int64_t offset, int64_t outputOffset) const = 0;
    // The description of the source ending at offset while the kernel copied
    // from it.
    virtual std::string EndedAt(int64_t offset) const = 0;
    // Told the bytes the kernel moved from the source, for its counts.
    virtual void KernelMoved(int64_t /*bytes*/) {}
};

} // namespace korvex
