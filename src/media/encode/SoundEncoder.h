#pragma once

#include "media/BlockBytes.h"
#include "media/MediaOutcome.h"
#include "media/MediaType.h"
#include "media/decode/SoundChunk.h"

#include <string>

namespace korvex::media {

// Writes new sound in a sound block's own form: the block's container (WAV,
// VOC or Westwood AUD through FFmpeg's muxers) and codec (PCM, IMA ADPCM
// ... through its encoders) at the block's rate and channel count. Sound of
// another rate or channel count is resampled by libswresample first.
struct SoundEncoder {
    struct Encoded {
        std::string Bytes;
        // The rates and channel counts, told when they differed.
        bool Resampled = false;
        int FromRate = 0;
        int FromChannels = 0;
        int ToRate = 0;
        int ToChannels = 0;
    };

    static MediaOutcome Encode(const BlockBytes& block, MediaFormat format, const SoundChunk& sound,
                               Encoded& encoded);
    // Whether sound blocks of format can be written.
    static bool Writes(MediaFormat format);
};

} // namespace korvex::media
