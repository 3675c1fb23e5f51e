#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace korvex::media {

// One decoded picture or video frame as plain pixels, rows packed one after
// the other with no padding.
struct VideoFrame {
    enum class Layout {
        Indexed8, // a byte a pixel, an index into Colours
        Rgba32,   // four bytes a pixel: red, green, blue, alpha
    };

    Layout PixelLayout = Layout::Rgba32;
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Pixels;
    // The frame's colour table for Indexed8, each 0xAARRGGBB.
    std::array<uint32_t, 256> Colours{};
    // Counted from 0 in display order, and the time it is shown at.
    int64_t Number = 0;
    double Time = 0;

    // The pixels as red, green, blue bytes, three a pixel.
    std::vector<uint8_t> Rgb24() const {
        std::vector<uint8_t> rgb(static_cast<std::size_t>(Width) * Height * 3);
        const std::size_t pixels = static_cast<std::size_t>(Width) * Height;
        for (std::size_t i = 0; i < pixels; ++i) {
            if (PixelLayout == Layout::Indexed8) {
                const uint32_t colour = Colours[Pixels[i]];
                rgb[3 * i] = static_cast<uint8_t>(colour >> 16);
                rgb[3 * i + 1] = static_cast<uint8_t>(colour >> 8);
                rgb[3 * i + 2] = static_cast<uint8_t>(colour);
            } else {
                rgb[3 * i] = Pixels[4 * i];
                rgb[3 * i + 1] = Pixels[4 * i + 1];
                rgb[3 * i + 2] = Pixels[4 * i + 2];
            }
        }
        return rgb;
    }
};

} // namespace korvex::media
