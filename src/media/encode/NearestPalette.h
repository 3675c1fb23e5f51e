#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>

namespace korvex::media {

// Maps colours to the nearest entry of a fixed palette of 256 colours
// (0xAARRGGBB): the entry of the smallest squared distance over red, green,
// blue and alpha, the lowest index on a tie. A colour the palette holds maps
// to its first entry of that colour, so a picture drawn in the palette's own
// colours keeps every pixel. The answers are remembered, as a picture uses
// few colours again and again.
class NearestPalette {
public:
    explicit NearestPalette(const std::array<uint32_t, 256>& colours) : colours_(colours) {}

    uint8_t IndexOf(uint32_t colour);

private:
    std::array<uint32_t, 256> colours_;
    std::unordered_map<uint32_t, uint8_t> known_;
};

} // namespace korvex::media
