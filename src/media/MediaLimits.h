#pragma once

#include <cstdint>

namespace korvex::media {

// What is refused before anything is allocated for it.
struct MediaLimits {
    // A picture or a video frame of more pixels than this.
    static constexpr int64_t MaxPixels = 64LL * 1024 * 1024;
    // Decoded data held in memory at once (a frame, a sound read whole, a
    // picture's compressed bytes).
    static constexpr int64_t MaxDecodedBytes = 256LL * 1024 * 1024;
    // Samples (per channel) a byte of a block can stand for: far beyond any
    // codec's compression, so only a duration no data could hold is refused.
    static constexpr int64_t MaxSamplesPerByte = 1024;
};

} // namespace korvex::media
