#pragma once

#include "operations/Percent.h"
#include "operations/batch/BatchItem.h"

#include <cstdint>

namespace korvex {

// Where a batch extraction stands: bytes of the whole batch, every block
// counting with its data size, and the block being written.
struct BatchProgress {
    int64_t BytesDone = 0;
    int64_t BytesTotal = 0;
    int BlocksDone = 0; // blocks finished, whatever their outcome
    int BlocksTotal = 0;
    const BatchItem* Current = nullptr; // the block being written, or the one just finished

    // The whole percentage by bytes; by blocks when the batch holds no bytes.
    uint8_t Percent() const {
        if (BytesTotal > 0) {
            return RoundPercent(100.0 * static_cast<double>(BytesDone) /
                                static_cast<double>(BytesTotal));
        }
        return BlocksTotal > 0 ? RoundPercent(100.0 * BlocksDone / BlocksTotal) : 100;
    }
};

} // namespace korvex
