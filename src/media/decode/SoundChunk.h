#pragma once

#include <cstdint>
#include <vector>

namespace korvex::media {

// Decoded sound: 16-bit samples, the channels interleaved.
struct SoundChunk {
    std::vector<int16_t> Samples;
    int Channels = 0;
    int SampleRate = 0;
    // The position of the chunk's first sample frame, from the start.
    int64_t FirstFrame = 0;

    int64_t Frames() const {
        return Channels > 0 ? static_cast<int64_t>(Samples.size()) / Channels : 0;
    }
};

} // namespace korvex::media
