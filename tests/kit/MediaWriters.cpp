/*
 * Builds small WAVE, PCX and palette files as byte strings, without touching the disk. The RIFF
 * writers put their numbers down through Put16 and Put32, low byte first, while the PCX header is
 * filled in at fixed offsets. Inputs are not checked, so callers must pass sizes that match their
 * data.
 */
#include "MediaWriters.h"

namespace korvex {

namespace {

void Put16(std::string& out, uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(std::string& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

} // namespace

std::string MediaWriters::Wav(int sampleRate, int channels, const std::vector<int16_t>& samples) {
    const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's head make 36.
    Put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1); // PCM
    Put16(out, static_cast<uint32_t>(channels));
    Put32(out, static_cast<uint32_t>(sampleRate));
    // Bytes per second: 44100 Hz in stereo gives 44100 * 2 * 2 = 176400.
    Put32(out, static_cast<uint32_t>(sampleRate * channels * 2));
    Put16(out, static_cast<uint32_t>(channels * 2));
    Put16(out, 16);
    out += "data";
    Put32(out, dataBytes);
    for (const int16_t sample : samples) {
        Put16(out, static_cast<uint16_t>(sample));
    }
    return out;
}

std::string MediaWriters::Pcx(int width, int height, const std::vector<uint8_t>& indices,
                              const std::array<uint8_t, 768>& palette) {
    // A width of 5 gives 6 bytes and a width of 4 stays 4; the extra byte of a line is zero.
    const int lineBytes = (width + 1) / 2 * 2; // even, as the format wants
    std::string out(128, '\0');
    out[0] = 0x0A;
    out[1] = 5;
    out[2] = 1; // run-length encoded
    out[3] = 8;
    auto at16 = [&out](std::size_t offset, uint32_t value) {
        out[offset] = static_cast<char>(value & 0xFF);
        out[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
    };
    // The header holds the last column and row, not the size: a width of 320 is stored as 319.
    at16(8, static_cast<uint32_t>(width - 1));
    at16(10, static_cast<uint32_t>(height - 1));
    at16(12, 72);
    at16(14, 72);
    out[65] = 1; // one plane
    at16(66, static_cast<uint32_t>(lineBytes));
    at16(68, 1); // colour
    for (int y = 0; y < height; ++y) {
        std::vector<uint8_t> line(static_cast<std::size_t>(lineBytes), 0);
        for (int x = 0; x < width; ++x) {
            // Needs width * height indices, row by row and without padding.
            line[static_cast<std::size_t>(x)] = indices[static_cast<std::size_t>(y) * width + x];
        }
        // Runs are coded within one line and never cross into the next. The count has six bits, so
        // a run stops at 63.
        for (std::size_t x = 0; x < line.size();) {
            std::size_t run = 1;
            while (x + run < line.size() && run < 63 && line[x + run] == line[x]) {
                ++run;
            }
            // A byte with both top bits set is read as a count, so even a single pixel of such a
            // value needs one before it. Three pixels of 05 become C3 05, and a lone C8 becomes C1
            // C8.
            if (run > 1 || line[x] >= 0xC0) {
                out.push_back(static_cast<char>(0xC0 | run));
            }
            out.push_back(static_cast<char>(line[x]));
            x += run;
        }
    }
    // The marker byte in front of the palette, which readers look for 769 bytes before the end of
    // the file.
    out.push_back(0x0C);
    out.append(reinterpret_cast<const char*>(palette.data()), palette.size());
    return out;
}

std::string MediaWriters::RiffPalette(const std::array<uint8_t, 768>& colours) {
    std::string out = "RIFF";
    // Form type 4, chunk head 8, version and count 4, then 256 colours of 4 bytes: 1040 in all.
    Put32(out, 4 + 8 + 4 + 1024);
    out += "PAL data";
    Put32(out, 4 + 1024);
    Put16(out, 0x0300);
    Put16(out, 256);
    for (std::size_t i = 0; i < 768; i += 3) {
        out.append(reinterpret_cast<const char*>(colours.data() + i), 3);
        out.push_back('\0');
    }
    return out;
}

std::string MediaWriters::JascPalette(const std::array<uint8_t, 768>& colours) {
    std::string out = "JASC-PAL\r\n0100\r\n256\r\n";
    for (std::size_t i = 0; i < 768; i += 3) {
        out += std::to_string(colours[i]) + " " + std::to_string(colours[i + 1]) + " " +
               std::to_string(colours[i + 2]) + "\r\n";
    }
    return out;
}

std::string MediaWriters::VgaPalette(const std::array<uint8_t, 768>& colours) {
    std::string out;
    for (const uint8_t value : colours) {
        // Brings 0 to 255 down to 0 to 63; the two low bits are lost.
        out.push_back(static_cast<char>(value >> 2));
    }
    return out;
}

std::string MediaWriters::RgbaPalette(const std::array<uint8_t, 768>& colours) {
    std::string out;
    for (std::size_t i = 0; i < 768; i += 3) {
        out.append(reinterpret_cast<const char*>(colours.data() + i), 3);
        out.push_back('\0');
    }
    return out;
}

} // namespace korvex
