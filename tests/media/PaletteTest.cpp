/*
 * Checks the reading of palettes: each full-range layout through an archive block, then the
 * widening of 6-bit values, then the refusal of damaged input. One set of 256 colours is written
 * in several layouts and must always come back as the same opaque colours, which Expected computes
 * from the raw bytes. The last two tests decode straight from memory, as they concern values and
 * not where the block lies.
 */
#include "MediaFixture.h"
#include "MediaWriters.h"

#include "media/decode/Palette.h"

#include <gtest/gtest.h>

namespace korvex::test {
namespace {

using media::MediaFormat;
using media::MediaOutcome;
using media::Palette;

std::array<uint8_t, 768> Colours() {
    std::array<uint8_t, 768> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // Neighbouring channels differ, so swapped channels or a shifted entry show up: entry 0 is
        // (0, 37, 74) and entry 1 is (112, 149, 186).
        colours[i] = static_cast<uint8_t>((i * 37 + i / 3) & 0xFF);
    }
    return colours;
}

// Packs alpha, red, green, blue from the top byte down: entry 0 of Colours gives 0xFF00254A.
uint32_t Expected(const std::array<uint8_t, 768>& c, std::size_t i) {
    return 0xFF000000u | c[3 * i] << 16 | c[3 * i + 1] << 8 | c[3 * i + 2];
}

TEST(Palette, ReadsEveryLayoutFromTheArchive) {
    const std::array<uint8_t, 768> colours = Colours();
    const struct {
        MediaFormat format;
        std::string bytes;
    } cases[] = {
        {MediaFormat::PaletteRgb, std::string(colours.begin(), colours.end())},
        {MediaFormat::PaletteRgba, MediaWriters::RgbaPalette(colours)},
        {MediaFormat::PaletteRiff, MediaWriters::RiffPalette(colours)},
        {MediaFormat::PaletteJasc, MediaWriters::JascPalette(colours)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(media::MediaType::FormatName(c.format));
        const auto block = EmbeddedBlock::Of(c.bytes);
        Palette palette;
        ASSERT_TRUE(Palette::Read(block->bytes, c.format, palette).IsDone());
        // Must stop the test on a mismatch, since the loop below indexes 256 entries.
        ASSERT_EQ(palette.Colours.size(), 256u);
        for (std::size_t i = 0; i < 256; ++i) {
            ASSERT_EQ(palette.Colours[i], Expected(colours, i)) << i;
        }
    }
}

// A value v widens to v << 2 | v >> 4: 16 gives 64 | 1 = 65 and 62 gives 248 | 3 = 251. A shift
// alone would leave 63 at 252, short of full white.
TEST(Palette, WidensSixBitValuesSoThatTheTopIsWhite) {
    const struct {
        uint8_t value;
        uint8_t widened;
    } cases[] = {{0, 0}, {1, 4}, {15, 60}, {16, 65}, {32, 130}, {62, 251}, {63, 255}};
    for (const auto& c : cases) {
        std::string bytes(768, '\0');
        // The first and last bytes are set and the rest stay 0, so both ends of the table and both
        // outer channels are checked at once: 767 is 3 x 255 + 2.
        bytes[0] = static_cast<char>(c.value);   // red of colour 0
        bytes[767] = static_cast<char>(c.value); // blue of colour 255
        Palette palette;
        ASSERT_TRUE(Palette::Decode(reinterpret_cast<const unsigned char*>(bytes.data()),
                                    bytes.size(), MediaFormat::PaletteVga, palette)
                        .IsDone());
        EXPECT_EQ(palette.Colours[0], 0xFF000000u | c.widened << 16) << int(c.value);
        EXPECT_EQ(palette.Colours[255], 0xFF000000u | c.widened) << int(c.value);
    }
}

TEST(Palette, DamagedPalettesAreRefusedWithTheReason) {
    const std::array<uint8_t, 768> colours = Colours();
    std::string riffCount = MediaWriters::RiffPalette(colours);
    // The count is two bytes, low one first: 0x2C + 1 x 256 = 300, while the data still holds 256
    // entries.
    riffCount[22] = static_cast<char>(0x2C); // 300 colours
    riffCount[23] = 1;
    std::string jascShort = MediaWriters::JascPalette(colours);
    // Where half the text ends depends on the digits before it, so the expected description stops
    // ahead of the colour's number.
    jascShort.resize(jascShort.size() / 2);
    const struct {
        MediaFormat format;
        std::string bytes;
        const char* description;
    } cases[] = {
        {MediaFormat::PaletteRiff, riffCount,
         "The RIFF palette claims 300 colours, more than its data holds."},
        {MediaFormat::PaletteRiff, MediaWriters::RiffPalette(colours).substr(0, 600),
         "The RIFF palette's data runs past the block's end."},
        {MediaFormat::PaletteJasc, jascShort, "The JASC palette ends or is damaged at colour"},
        {MediaFormat::PaletteJasc, "JASC-PAL\r\n0100\r\nmany\r\n",
         "The JASC palette's count \"many\" is not a number of colours."},
        {MediaFormat::PaletteVga, std::string(700, '\0'),
         "A palette of 256 colours is 768 bytes, not 700."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        Palette palette;
        const MediaOutcome outcome =
            Palette::Decode(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(),
                            c.format, palette);
        EXPECT_EQ(outcome.Failure, MediaOutcome::Kind::Damaged);
        // True only when the description begins with the expected text.
        EXPECT_EQ(outcome.Description.rfind(c.description, 0), 0u) << outcome.Description;
    }
}

} // namespace
} // namespace korvex::test
