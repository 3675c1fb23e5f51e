#pragma once

#include "media/MediaOutcome.h"
#include "media/decode/Palette.h"
#include "media/decode/VideoFrame.h"

#include <string>

namespace korvex::media {

// Encodes pictures as PNG files in memory through FFmpeg's png encoder.
struct PngEncoder {
    // An indexed frame becomes a paletted PNG with its whole colour table in
    // order; an RGBA frame becomes RGB, or RGBA where a pixel is not opaque.
    static MediaOutcome Encode(const VideoFrame& frame, std::string& png);
    // The frame as RGB, whatever its layout: the video frames.
    static MediaOutcome EncodeRgb(const VideoFrame& frame, std::string& png);
    // A palette as 16 x 16 RGB pixels, entry i at (i mod 16, i div 16);
    // entries past the palette's end are black.
    static MediaOutcome EncodePalette(const Palette& palette, std::string& png);
};

} // namespace korvex::media
