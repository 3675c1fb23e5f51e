#pragma once

#include "media/BlockBytes.h"
#include "media/MediaOutcome.h"
#include "media/MediaType.h"
#include "media/decode/VideoFrame.h"

#include <string>

namespace korvex::media {

// Writes a palette block anew from a picture of 16 x 16 pixels, entry i at
// (i mod 16, i div 16), in the block's own form: 768 bytes of 8-bit
// values, or of 6-bit values (v >> 2) where the block was a VGA palette;
// 1024 bytes with each entry's fourth byte as the block had it; a RIFF PAL
// block with only its colours changed; a JASC-PAL text with its header as
// it was. The block keeps its count of entries.
struct PaletteWriter {
    static MediaOutcome Write(const BlockBytes& block, MediaFormat format,
                              const VideoFrame& picture, std::string& written);
};

} // namespace korvex::media
