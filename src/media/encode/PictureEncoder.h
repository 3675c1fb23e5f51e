#pragma once

#include "media/BlockBytes.h"
#include "media/MediaOutcome.h"
#include "media/MediaType.h"
#include "media/decode/VideoFrame.h"

#include <string>

namespace korvex::media {

// Writes a new picture in a picture block's own form: the block's format
// (PCX, BMP, TGA, PNG or JPEG through FFmpeg's encoders), its pixel format where
// the encoder writes it (the nearest one it writes otherwise), TGA's run
// length coding as the block has it, and for a paletted block the block's
// own palette, unchanged, with every pixel the nearest of its entries.
struct PictureEncoder {
    // picture must be as large as the block's picture; another size is
    // refused naming both.
    static MediaOutcome Encode(const BlockBytes& block, MediaFormat format,
                               const VideoFrame& picture, std::string& encoded);
    // Whether pictures of format can be written.
    static bool Writes(MediaFormat format);
};

} // namespace korvex::media
