#pragma once

#include "media/MediaOutcome.h"
#include "media/decode/VideoFrame.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvex::media {

// Encodes frame after frame as RGB PNG files in memory: the first row
// filtered Sub, every other Up, deflated at zlib's second level. The
// deflate state and the buffers stay from one frame to the next: a video's
// frames are all of one size, and making them afresh for every frame costs
// as much as a good part of the compression. One writer is for one thread.
class RgbPngWriter {
public:
    RgbPngWriter();
    ~RgbPngWriter();
    RgbPngWriter(const RgbPngWriter&) = delete;
    RgbPngWriter& operator=(const RgbPngWriter&) = delete;

    // The frame as an RGB PNG file, whatever its layout.
    MediaOutcome Encode(const VideoFrame& frame, std::string& png);

private:
    struct Stream;
    std::unique_ptr<Stream> stream_;
    std::vector<uint8_t> rows_;    // each row: its filter byte, then its filtered bytes
    std::vector<uint8_t> current_; // the row being filtered, red, green, blue
    std::vector<uint8_t> above_;   // the row above it
    std::vector<uint8_t> packed_;  // the deflated rows
};

} // namespace korvex::media
