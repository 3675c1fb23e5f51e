/*
 * Checks the way from a picture back to palette bytes: first the search for the entry nearest to a
 * colour, then the writer that puts a picture's colours into an existing palette block. The writer
 * tests build a picture with one pixel per entry and hand it with the old block to WriteOver,
 * which embeds the block in a test archive and passes on the writer's outcome and bytes.
 */
#include "MediaFixture.h"

#include "media/decode/Palette.h"
#include "media/encode/NearestPalette.h"
#include "media/encode/PaletteWriter.h"

#include <gtest/gtest.h>

namespace korvex::test {
namespace {

using media::MediaFormat;
using media::MediaOutcome;
using media::NearestPalette;
using media::PaletteWriter;
using media::VideoFrame;

// A palette of a few colours, every other entry far from all of them.
std::array<uint32_t, 256> FewColours() {
    std::array<uint32_t, 256> colours;
    // Entries 8 to 255 keep this fill, so the search for this very colour must answer 8, the first
    // of 248 equal entries.
    colours.fill(0xFF7F007F);
    colours[0] = 0xFF000000; // black
    colours[1] = 0xFFFFFFFF; // white
    colours[2] = 0xFFFF0000; // red
    colours[3] = 0xFF00FF00; // green
    colours[4] = 0xFFFF0000; // red again
    colours[5] = 0x00FF0000; // transparent red
    colours[6] = 0xFF101010;
    colours[7] = 0xFF303030;
    return colours;
}

// By channel, 0xFF1A1A1A is 26: 10 away from entry 6 (16) and 22 from entry 7 (48). 0xFF202020 is
// 32, 16 away from both, so the lower index wins. 0x10F00000 is 16 away in alpha from entry 5 but
// 239 from entry 2.
TEST(NearestPalette, EachColourTakesTheNearestEntry) {
    const struct {
        const char* what;
        uint32_t colour;
        int index;
    } cases[] = {
        {"a colour of the palette", 0xFF00FF00, 3},
        {"a colour held twice takes its first entry", 0xFFFF0000, 2},
        {"near red", 0xFFF00A0A, 2},
        {"near white", 0xFFEEEEFF, 1},
        {"dark grey nearer the first grey", 0xFF1A1A1A, 6},
        {"the tie between the greys takes the lower", 0xFF202020, 6},
        {"the far entry's own colour", 0xFF7F007F, 8},
        {"alpha counts: transparent red", 0x10F00000, 5},
    };
    NearestPalette nearest(FewColours());
    for (int round = 0; round < 2; ++round) { // the second from what it remembered
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(nearest.IndexOf(c.colour), c.index);
        }
    }
}

// A 16 x 16 picture of the palette colours, entry i at (i mod 16, i div 16).
VideoFrame PaletteFrame(const std::array<uint8_t, 768>& colours) {
    VideoFrame frame;
    frame.Width = 16;
    frame.Height = 16;
    frame.Pixels.resize(16 * 16 * 4);
    // Entry 17 becomes pixel (1, 1): bytes 68 to 70 come from colours[51] to colours[53], and byte
    // 71 is the opaque alpha.
    for (std::size_t i = 0; i < 256; ++i) {
        frame.Pixels[4 * i] = colours[3 * i];
        frame.Pixels[4 * i + 1] = colours[3 * i + 1];
        frame.Pixels[4 * i + 2] = colours[3 * i + 2];
        frame.Pixels[4 * i + 3] = 0xFF;
    }
    return frame;
}

MediaOutcome WriteOver(const std::string& block, MediaFormat format, const VideoFrame& picture,
                       std::string& written) {
    const auto embedded = EmbeddedBlock::Of(block, "game.pal");
    return PaletteWriter::Write(embedded->bytes, format, picture, written);
}

TEST(PaletteWriter, AJascTextKeepsItsLineEndsAndWhatFollows) {
    std::array<uint8_t, 768> colours{};
    for (std::size_t i = 0; i < 768; ++i) {
        colours[i] = static_cast<uint8_t>(i * 3);
    }
    // The count of 3 decides how much of the picture is used: the first nine values, 0 to 24 in
    // steps of 3, replace 1 to 9, and the other 253 pixels go nowhere.
    std::string text = "JASC-PAL\n0100\n3\n1 2 3\n4 5 6\n7 8 9\n# tail\n";
    std::string written;
    MediaOutcome outcome =
        WriteOver(text, MediaFormat::PaletteJasc, PaletteFrame(colours), written);
    ASSERT_TRUE(outcome.IsDone()) << outcome.Description;
    EXPECT_EQ(written, "JASC-PAL\n0100\n3\n0 3 6\n9 12 15\n18 21 24\n# tail\n");
    media::Palette read;
    ASSERT_TRUE(media::Palette::Decode(reinterpret_cast<const unsigned char*>(written.data()),
                                       written.size(), MediaFormat::PaletteJasc, read)
                    .IsDone());
    EXPECT_EQ(read.Colours.size(), 3u);
}

TEST(PaletteWriter, SixBitValuesComeBackFromTheirWidenedColours) {
    // Every 6-bit value, widened as the palette reader widens it, and back.
    std::array<uint8_t, 768> sixBit{};
    for (std::size_t i = 0; i < 768; ++i) {
        // 11 shares no factor with 64, so any 64 neighbouring bytes hold each 6-bit value once.
        sixBit[i] = static_cast<uint8_t>((i * 11) % 64);
    }
    std::array<uint8_t, 768> widened{};
    for (std::size_t i = 0; i < 768; ++i) {
        // The two top bits are repeated at the bottom: 33 becomes 132 | 2 = 134, and 63 becomes
        // 252 | 3 = 255.
        widened[i] = static_cast<uint8_t>((sixBit[i] << 2) | (sixBit[i] >> 4));
    }
    const std::string block(sixBit.begin(), sixBit.end());
    std::string written;
    const MediaOutcome outcome =
        WriteOver(block, MediaFormat::PaletteVga, PaletteFrame(widened), written);
    ASSERT_TRUE(outcome.IsDone()) << outcome.Description;
    EXPECT_EQ(written, block);
}

TEST(PaletteWriter, APictureOfAnotherSizeIsRefused) {
    VideoFrame frame;
    frame.Width = 16;
    frame.Height = 15;
    // The buffer fits the 240 pixels claimed, so it is the size itself that is refused, not a
    // short buffer.
    frame.Pixels.resize(16 * 15 * 4);
    std::string written;
    const MediaOutcome outcome =
        WriteOver(std::string(768, '\x01'), MediaFormat::PaletteVga, frame, written);
    EXPECT_EQ(outcome.Failure, MediaOutcome::Kind::Range);
    EXPECT_NE(outcome.Description.find("16 x 15"), std::string::npos) << outcome.Description;
}

} // namespace
} // namespace korvex::test
