#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korvex {

// Small media files written by the project's own code, for the demo
// archive and for the tests that run without ffmpeg.
struct MediaWriters {
    // A RIFF WAVE file of 16-bit PCM, the channels interleaved.
    static std::string Wav(int sampleRate, int channels, const std::vector<int16_t>& samples);
    // A version 5 PCX file of one 8-bit plane, run-length encoded, with its
    // 256-colour palette (red, green, blue) at the end.
    static std::string Pcx(int width, int height, const std::vector<uint8_t>& indices,
                           const std::array<uint8_t, 768>& palette);
    // Palettes of 256 colours from red, green, blue bytes.
    static std::string RiffPalette(const std::array<uint8_t, 768>& colours);
    static std::string JascPalette(const std::array<uint8_t, 768>& colours);
    // 768 bytes of 6-bit values (each byte shifted right by two).
    static std::string VgaPalette(const std::array<uint8_t, 768>& colours);
    // 1024 bytes: red, green, blue and a zero byte for each colour.
    static std::string RgbaPalette(const std::array<uint8_t, 768>& colours);
};

} // namespace korvex
