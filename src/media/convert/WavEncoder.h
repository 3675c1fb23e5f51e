#pragma once

#include "media/decode/SoundChunk.h"

#include <string>

namespace korvex::media {

// A RIFF WAVE file of 16-bit PCM samples at the sound's own rate and
// channel count.
struct WavEncoder {
    static std::string Encode(const SoundChunk& sound);
};

} // namespace korvex::media
