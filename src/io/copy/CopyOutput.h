#pragma once

#include "io/FileError.h"

#include "io/PosixFile.h"
#include "io/copy/CopySource.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvex {

// Where a range copy (see RangeCopy) puts its bytes: written from a buffer,
// or moved into it by the kernel where it takes them.
class CopyOutput {
public:
    virtual ~CopyOutput() = default;

    // Writes all count bytes; false with the system's short description.
    virtual bool Write(const unsigned char* bytes, std::size_t count, FileError& reason) = 0;
    // Whether bytes of source at sourceOffset are better moved by the kernel.
    virtual bool KernelCopyPays(const CopySource& source, int64_t sourceOffset) const = 0;
    // Moves up to count bytes of source from sourceOffset in the kernel.
    // copied tells how far it got, also on failure; unsupported is set when
    // the kernel cannot do it for these two files, so the caller reads and
    // writes instead. Fewer than count bytes with true: the source ended.
    virtual bool CopyFrom(const PosixFile& source, int64_t sourceOffset, std::size_t count,
                          std::size_t& copied, bool& unsupported, FileError& reason) = 0;
};

} // namespace korvex
