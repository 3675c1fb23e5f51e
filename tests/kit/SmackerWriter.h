#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korvex {

// Writes small Smacker videos for the tests and the demo, from the public
// description of the format: the 104-byte header, the frame sizes and frame
// types, the four Huffman trees, and frames of a palette chunk, a sound
// chunk and the video bits.
//
// Only what a fixture needs is written: the mono, full and colour-map trees
// are left out, and the block-type tree has two leaves, both "fill a 4x4
// block with one colour", one for ColourA and one for ColourB (its low-byte
// tree has one leaf, its high-byte tree two). A frame is then one bit per
// block, in rows from the top left. The palette is in the first frame (its
// 6-bit values widened by the decoder to (v << 2) | (v >> 4)); the sound is
// uncompressed 16-bit mono PCM, a chunk in every frame.
class SmackerWriter {
public:
    struct Video {
        std::string Signature = "SMK2"; // or "SMK4"
        int Width = 32;                 // multiples of 4
        int Height = 16;
        int MillisecondsPerFrame = 100;
        std::array<uint8_t, 768> Palette{}; // 6-bit red, green, blue (0 to 63)
        uint8_t ColourA = 1;
        uint8_t ColourB = 2;
        // Per frame, per block: false for ColourA, true for ColourB.
        std::vector<std::vector<bool>> Frames;
        int SampleRate = 0; // 0: no sound
        // Per frame, the samples of its sound chunk (at least two each).
        std::vector<std::vector<int16_t>> Sound;
    };

    static std::string Write(const Video& video);

    // The palette indices the decoder gives for frame number, a byte a pixel.
    static std::vector<uint8_t> Indices(const Video& video, std::size_t frame);
    // The decoder's colour of palette entry index, 0xFFRRGGBB.
    static uint32_t Colour(const Video& video, uint8_t index);

    // A video of frameCount frames whose blocks change from frame to frame,
    // with a grey ramp palette and, when sampleRate is not 0, a rising tone.
    static Video Sample(int width, int height, int frameCount, int sampleRate);
};

} // namespace korvex
