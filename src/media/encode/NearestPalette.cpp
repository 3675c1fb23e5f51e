/*
 * Finds the palette entry closest to a colour by comparing all four bytes, and keeps each answer
 * so that a repeated colour costs one lookup.
 */
#include "media/encode/NearestPalette.h"

namespace korvex::media {

namespace {

int64_t Distance(uint32_t a, uint32_t b) {
    int64_t sum = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int64_t d = static_cast<int64_t>((a >> shift) & 0xFF) - ((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

} // namespace

uint8_t NearestPalette::IndexOf(uint32_t colour) {
    const auto known = known_.find(colour);
    if (known != known_.end()) {
        return known->second;
    }
    int best = 0;
    int64_t bestDistance = Distance(colour, colours_[0]);
    // Only a strictly smaller distance replaces the best, so the first of equal entries wins, and
    // an exact match ends the search.
    for (int i = 1; i < 256 && bestDistance > 0; ++i) {
        const int64_t distance = Distance(colour, colours_[i]);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    known_.emplace(colour, static_cast<uint8_t>(best));
    return static_cast<uint8_t>(best);
}

} // namespace korvex::media
