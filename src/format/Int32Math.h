#pragma once

#include <cstdint>
#include <limits>

namespace korvex {

// Offsets, counts and sizes of the archive format are signed 32-bit values.
// These helpers compute a sum or a difference and report whether it stayed in
// that range, so that a damaged archive fails cleanly instead of wrapping.
inline bool FitsInt32(int64_t value) {
    return value >= std::numeric_limits<int32_t>::min() &&
           value <= std::numeric_limits<int32_t>::max();
}

inline bool CheckedAdd(int32_t a, int32_t b, int32_t& result) {
    const int64_t sum = static_cast<int64_t>(a) + static_cast<int64_t>(b);
    if (!FitsInt32(sum)) {
        return false;
    }
    result = static_cast<int32_t>(sum);
    return true;
}

inline bool CheckedSub(int32_t a, int32_t b, int32_t& result) {
    const int64_t difference = static_cast<int64_t>(a) - static_cast<int64_t>(b);
    if (!FitsInt32(difference)) {
        return false;
    }
    result = static_cast<int32_t>(difference);
    return true;
}

} // namespace korvex
