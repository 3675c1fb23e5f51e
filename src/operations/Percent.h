#pragma once

#include <cmath>
#include <cstdint>

namespace korvex {

// A share as a whole percentage: the double value rounded to the nearest
// whole number with halves going to the even neighbour (12.5 gives 12).
inline uint8_t RoundPercent(double value) {
    const double rounded = std::nearbyint(value); // the default mode rounds halves to even
    if (!(rounded >= 0.0)) {
        return 0;
    }
    if (rounded >= 100.0) {
        return 100;
    }
    return static_cast<uint8_t>(rounded);
}

// The share a load shows after block done of total: 100 / total x done.
inline uint8_t LoadPercent(int64_t done, int64_t total) {
    return RoundPercent(100.0 / static_cast<double>(total) * static_cast<double>(done));
}

// The share a copy shows after done of total bytes: 100 x done / total; a
// copy of nothing is complete.
inline uint8_t CopyPercent(int64_t done, int64_t total) {
    if (total <= 0) {
        return 100;
    }
    return RoundPercent(100.0 * static_cast<double>(done) / static_cast<double>(total));
}

} // namespace korvex
