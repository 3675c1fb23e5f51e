#include "Md5.h"
#include "MediaFixture.h"

#include "media/convert/Adler32.h"
#include "media/convert/RgbPngWriter.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <fstream>
#include <random>

namespace korvex::test {
namespace {

using media::Adler32;
using media::MediaOutcome;
using media::RgbPngWriter;
using media::VideoFrame;

uint32_t Be32(const std::string& bytes, std::size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
}

// The IDAT data of a PNG file as the writer makes it (one IDAT chunk after
// IHDR), inflated by zlib, which checks the stream's checksum; empty when
// it does not inflate.
std::string InflatedRows(const std::string& png, std::size_t expected) {
    const std::size_t at = 8 + 25; // the signature and IHDR
    if (png.size() < at + 8 || png.compare(at + 4, 4, "IDAT") != 0) {
        return {};
    }
    const uint32_t length = Be32(png, at);
    std::string rows(expected, '\0');
    uLongf size = static_cast<uLongf>(rows.size());
    if (uncompress(reinterpret_cast<Bytef*>(rows.data()), &size,
                   reinterpret_cast<const Bytef*>(png.data() + at + 8), length) != Z_OK ||
        size != expected) {
        return {};
    }
    return rows;
}

TEST(Adler32, IsZlibsChecksumForAnyLengthContentAndSplit) {
    std::mt19937 random(7);
    std::string made(70000, '\0');
    for (char& byte : made) {
        byte = static_cast<char>(random());
    }
    const std::string noise = made;
    // All 0xFF: the largest sums, where a lane would overflow first.
    const std::string full(70000, '\xFF');
    const std::string zeros(70000, '\0');
    // Around one block, one reduction's worth of blocks (347 x 16 = 5552)
    // and several of them.
    const std::size_t lengths[] = {0, 1, 15, 16, 17, 31, 5551, 5552, 5553, 11104, 11120, 70000};
    for (const std::string* content : {&noise, &full, &zeros}) {
        for (const std::size_t length : lengths) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(content->data());
            const uint32_t expected =
                static_cast<uint32_t>(adler32(adler32(0L, Z_NULL, 0), bytes, length));
            EXPECT_EQ(Adler32::Update(Adler32::Start, bytes, length), expected)
                << "length " << length << ", first byte " << int(bytes[0]);
            // Carried over pieces of odd sizes, as the writer sums row by row.
            uint32_t carried = Adler32::Start;
            std::size_t done = 0;
            for (std::size_t piece = 1; done < length; piece = piece * 3 + 5) {
                const std::size_t now = std::min(piece, length - done);
                carried = Adler32::Update(carried, bytes + done, now);
                done += now;
            }
            EXPECT_EQ(carried, expected) << "in pieces, length " << length;
        }
    }
}

// A frame of one layout and size: noise, so that neighbouring bytes differ
// by anything and the filters' subtractions wrap, with runs of one colour
// and rows repeated, as a video's frames have.
VideoFrame Frame(VideoFrame::Layout layout, int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    VideoFrame frame;
    frame.PixelLayout = layout;
    frame.Width = width;
    frame.Height = height;
    const bool indexed = layout == VideoFrame::Layout::Indexed8;
    const std::size_t pixel = indexed ? 1 : 4;
    frame.Pixels.resize(static_cast<std::size_t>(width) * height * pixel);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = frame.Pixels.data() + static_cast<std::size_t>(y) * width * pixel;
        if (y > 0 && random() % 3 == 0) {
            std::copy(row - width * pixel, row, row);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            const bool run = x > 0 && random() % 2 == 0;
            for (std::size_t c = 0; c < pixel; ++c) {
                row[x * pixel + c] =
                    run ? row[(x - 1) * pixel + c] : static_cast<uint8_t>(random());
            }
        }
    }
    for (uint32_t& colour : frame.Colours) {
        colour = 0xFF000000u | (static_cast<uint32_t>(random()) & 0xFFFFFF);
    }
    return frame;
}

TEST(RgbPngWriter, FramesOfEveryLayoutAndSizeDecodeToTheirPixels) {
    if (!Ffmpeg::Available()) {
        GTEST_SKIP() << "ffmpeg is missing: no decoding to compare with";
    }
    const struct {
        VideoFrame::Layout layout;
        int width;
        int height;
    } cases[] = {
        // Large before small, and layouts mixed, through one writer: what
        // one frame left in its buffers must not reach the next.
        {VideoFrame::Layout::Indexed8, 641, 37},  {VideoFrame::Layout::Rgba32, 300, 20},
        {VideoFrame::Layout::Indexed8, 1, 1},     {VideoFrame::Layout::Rgba32, 1, 1},
        {VideoFrame::Layout::Indexed8, 1, 9}, // a column: only the first row is Sub
        {VideoFrame::Layout::Rgba32, 9, 1},   // a row: Sub alone
        {VideoFrame::Layout::Indexed8, 6, 5}, // rows of 18 bytes: sixteen and two
        {VideoFrame::Layout::Rgba32, 16, 4},  // rows of 48: sixteen three times
        {VideoFrame::Layout::Indexed8, 5, 7}, // rows shorter than sixteen bytes
        {VideoFrame::Layout::Indexed8, 640, 480},
    };
    RgbPngWriter writer;
    TempDir folder;
    unsigned seed = 1;
    for (const auto& c : cases) {
        const VideoFrame frame = Frame(c.layout, c.width, c.height, seed++);
        const std::string label = std::to_string(c.width) + " x " + std::to_string(c.height) +
                                  (c.layout == VideoFrame::Layout::Indexed8 ? " indexed" : " RGBA");
        std::string png;
        const MediaOutcome encoded = writer.Encode(frame, png);
        ASSERT_TRUE(encoded.IsDone()) << label << ": " << encoded.Description;
        // zlib inflates the rows and finds the checksum right.
        const std::size_t rows = (static_cast<std::size_t>(c.width) * 3 + 1) * c.height;
        EXPECT_EQ(InflatedRows(png, rows).size(), rows) << label;
        // ffmpeg decodes the file to exactly the frame's pixels.
        const std::string path = folder.File("frame.png");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << png;
        const std::vector<uint8_t> rgb = frame.Rgb24();
        const std::vector<std::string> sums = Ffmpeg::FrameMd5s(path);
        ASSERT_EQ(sums.size(), 1u) << label;
        EXPECT_EQ(sums[0], Md5Hex(rgb.data(), rgb.size())) << label;
    }
}

} // namespace
} // namespace korvex::test
