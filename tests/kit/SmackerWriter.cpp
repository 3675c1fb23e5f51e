#include "SmackerWriter.h"

#include <algorithm>
#include <cmath>

namespace korvex {

namespace {

void Put32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// The trees and the frames' video are read bit by bit from the lowest bit of
// each byte up.
class BitWriter {
public:
    void Bit(bool bit) {
        if (count_ % 8 == 0) {
            bytes_.push_back(0);
        }
        if (bit) {
            bytes_.back() = static_cast<char>(bytes_.back() | (1 << (count_ % 8)));
        }
        ++count_;
    }
    void Bits(uint32_t value, int n) {
        for (int i = 0; i < n; ++i) {
            Bit(((value >> i) & 1) != 0);
        }
    }
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
    std::size_t count_ = 0;
};

// The four trees: mono colour map, mono colours and full blocks absent; the
// block-type tree with its two fill leaves.
std::string Trees(const SmackerWriter::Video& video) {
    BitWriter bits;
    bits.Bit(false); // no colour-map tree
    bits.Bit(false); // no mono-colour tree
    bits.Bit(false); // no full-block tree
    bits.Bit(true);  // the block-type tree
    // Its low-byte tree: one leaf, type "fill" with a run of one block.
    bits.Bit(true);
    bits.Bit(false);
    bits.Bits(3, 8);
    bits.Bit(false);
    // Its high-byte tree: a node of two leaves, the two colours.
    bits.Bit(true);
    bits.Bit(true);
    bits.Bit(false);
    bits.Bits(video.ColourA, 8);
    bits.Bit(false);
    bits.Bits(video.ColourB, 8);
    bits.Bit(false);
    // Three escape codes that no leaf has (their low byte is not 3).
    bits.Bits(0, 16);
    bits.Bits(1, 16);
    bits.Bits(2, 16);
    // The big tree: a node, a leaf of ColourA (high-byte code 0), a leaf of
    // ColourB (code 1); the low byte needs no bits.
    bits.Bit(true);
    bits.Bit(false);
    bits.Bit(false);
    bits.Bit(false);
    bits.Bit(true);
    bits.Bit(false);
    std::string trees = bits.Bytes();
    trees.append(4, '\0');
    return trees;
}

std::string PaletteChunk(const SmackerWriter::Video& video) {
    std::string chunk(1, static_cast<char>(193)); // 772 bytes, counted in fours
    for (const uint8_t value : video.Palette) {
        chunk.push_back(static_cast<char>(value & 0x3F));
    }
    chunk.resize(772, '\0');
    return chunk;
}

} // namespace

std::string SmackerWriter::Write(const Video& video) {
    const std::size_t frames = video.Frames.size();
    const bool sound = video.SampleRate != 0;
    const int blocks = (video.Width / 4) * (video.Height / 4);
    const std::string trees = Trees(video);

    std::vector<std::string> bodies;
    std::size_t largestSound = 0;
    for (std::size_t f = 0; f < frames; ++f) {
        std::string body;
        if (f == 0) {
            body += PaletteChunk(video);
        }
        if (sound) {
            const std::vector<int16_t>& samples = video.Sound[f];
            Put32(body, static_cast<uint32_t>(4 + 2 * samples.size()));
            for (const int16_t sample : samples) {
                body.push_back(static_cast<char>(sample & 0xFF));
                body.push_back(static_cast<char>((sample >> 8) & 0xFF));
            }
            largestSound = std::max(largestSound, 2 * samples.size());
        }
        BitWriter bits;
        for (int b = 0; b < blocks; ++b) {
            bits.Bit(b < static_cast<int>(video.Frames[f].size()) && video.Frames[f][b]);
        }
        body += bits.Bytes();
        body.resize((body.size() + 3) / 4 * 4 + 4, '\0');
        bodies.push_back(body);
    }

    std::string out = video.Signature.substr(0, 4);
    Put32(out, static_cast<uint32_t>(video.Width));
    Put32(out, static_cast<uint32_t>(video.Height));
    Put32(out, static_cast<uint32_t>(frames));
    Put32(out, static_cast<uint32_t>(video.MillisecondsPerFrame));
    Put32(out, 0); // flags
    for (int track = 0; track < 7; ++track) {
        Put32(out, track == 0 ? static_cast<uint32_t>(largestSound) : 0);
    }
    Put32(out, static_cast<uint32_t>(trees.size()));
    Put32(out, 4);  // colour-map tree
    Put32(out, 4);  // mono-colour tree
    Put32(out, 4);  // full-block tree
    Put32(out, 16); // block-type tree: three entries and a spare
    for (int track = 0; track < 7; ++track) {
        // Rate, with "has data" and "16-bit" in the top byte.
        Put32(out, track == 0 && sound
                       ? (static_cast<uint32_t>(video.SampleRate) & 0xFFFFFF) | 0x60000000u
                       : 0);
    }
    Put32(out, 0);
    for (std::size_t f = 0; f < frames; ++f) {
        Put32(out, static_cast<uint32_t>(bodies[f].size()) | (f == 0 ? 1u : 0u));
    }
    for (std::size_t f = 0; f < frames; ++f) {
        out.push_back(static_cast<char>((f == 0 ? 1 : 0) | (sound ? 2 : 0)));
    }
    out += trees;
    for (const std::string& body : bodies) {
        out += body;
    }
    return out;
}

std::vector<uint8_t> SmackerWriter::Indices(const Video& video, std::size_t frame) {
    std::vector<uint8_t> pixels(static_cast<std::size_t>(video.Width) * video.Height);
    const int across = video.Width / 4;
    for (int y = 0; y < video.Height; ++y) {
        for (int x = 0; x < video.Width; ++x) {
            const std::size_t block = static_cast<std::size_t>((y / 4) * across + x / 4);
            const bool second = block < video.Frames[frame].size() && video.Frames[frame][block];
            pixels[static_cast<std::size_t>(y) * video.Width + x] =
                second ? video.ColourB : video.ColourA;
        }
    }
    return pixels;
}

uint32_t SmackerWriter::Colour(const Video& video, uint8_t index) {
    auto widen = [](uint8_t v) { return static_cast<uint32_t>(((v << 2) | (v >> 4)) & 0xFF); };
    return 0xFF000000u | widen(video.Palette[3 * index]) << 16 |
           widen(video.Palette[3 * index + 1]) << 8 | widen(video.Palette[3 * index + 2]);
}

SmackerWriter::Video SmackerWriter::Sample(int width, int height, int frameCount, int sampleRate) {
    Video video;
    video.Width = width;
    video.Height = height;
    for (int i = 0; i < 256; ++i) {
        video.Palette[3 * i] = static_cast<uint8_t>(i / 4);
        video.Palette[3 * i + 1] = static_cast<uint8_t>(63 - i / 4);
        video.Palette[3 * i + 2] = static_cast<uint8_t>((i * 7) % 64);
    }
    video.ColourA = 17;
    video.ColourB = 200;
    const int blocks = (width / 4) * (height / 4);
    video.SampleRate = sampleRate;
    const int perFrame =
        sampleRate != 0 ? std::max(2, sampleRate * video.MillisecondsPerFrame / 1000) : 0;
    for (int f = 0; f < frameCount; ++f) {
        std::vector<bool> frame(static_cast<std::size_t>(blocks));
        for (int b = 0; b < blocks; ++b) {
            frame[static_cast<std::size_t>(b)] = ((b + f) % 3 == 0) != ((b / 5 + f) % 2 == 0);
        }
        video.Frames.push_back(frame);
        if (sampleRate != 0) {
            std::vector<int16_t> samples(static_cast<std::size_t>(perFrame));
            for (int s = 0; s < perFrame; ++s) {
                const double t = static_cast<double>(f * perFrame + s) / sampleRate;
                samples[static_cast<std::size_t>(s)] = static_cast<int16_t>(
                    8000 * std::sin(2 * 3.14159265358979 * (220 + 40 * f) * t));
            }
            video.Sound.push_back(samples);
        }
    }
    return video;
}

} // namespace korvex
