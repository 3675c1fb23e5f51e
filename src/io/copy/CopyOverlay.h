#pragma once

#include <cstddef>
#include <cstdint>

namespace korvex {

// Bytes laid over a range copy's output in place of the source's (see
// RangeCopy): the copy reads and writes every piece an overlay touches, and
// leaves only the stretches it leaves clear to the kernel. Positions count
// from the start of the copied range and only grow from call to call.
class CopyOverlay {
public:
    virtual ~CopyOverlay() = default;

    // How many bytes from position at on no overlay touches (INT64_MAX when
    // none lies ahead).
    virtual int64_t ClearFrom(int64_t at) = 0;
    // Lays the overlays over bytes, which hold [at, at + count).
    virtual void Lay(unsigned char* bytes, int64_t at, std::size_t count) = 0;
};

} // namespace korvex
