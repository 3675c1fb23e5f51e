/*
 * Checks how a block's format is told from its bytes, with the name as a fallback, and how headers
 * with excessive sizes are refused. Small builders make just enough of each format to be
 * recognised, and the rest comes from the shared media writers. Each sample is embedded in a test
 * archive and identified from there, so the bytes are read the way an archive's block is. One
 * table holds the expected format and whether the name decided it, the other the start of the
 * refusal's text.
 */
#include "MediaFixture.h"
#include "MediaWriters.h"
#include "SmackerWriter.h"

#include "media/identify/MediaIdentity.h"

#include <gtest/gtest.h>

#include <string>

namespace korvex::test {
namespace {

using media::MediaFormat;
using media::MediaIdentity;
using media::MediaKind;
using media::MediaType;

// Only the low 16 bits of v survive, low byte first: 22050, which is 0x5622, gives 0x22 0x56.
std::string Le16(unsigned v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
// The low half comes first, so 0xDEAF gives AF DE 00 00.
std::string Le32(unsigned v) {
    return Le16(v & 0xFFFF) + Le16(v >> 16);
}

// An 18-byte TGA header of an uncompressed 24-bit picture, and its pixels.
std::string Tga(unsigned width, unsigned height, unsigned type = 2) {
    // The length has to agree with the header for the picture to be recognised: Tga(8, 4) is 18 +
    // 8 x 4 x 3 = 114 bytes. Cut to 60, it has 42 bytes of pixels where 96 are claimed, and the
    // table expects Unknown.
    std::string header(18, '\0');
    header[2] = static_cast<char>(type);
    header.replace(12, 2, Le16(width));
    header.replace(14, 2, Le16(height));
    header[16] = 24;
    return header + std::string(width * height * 3, '\x40');
}

std::string Pcx(unsigned width, unsigned height) {
    std::string header(128, '\0');
    header[0] = 0x0A;
    header[1] = 5;
    header[2] = 1;
    header[3] = 8;
    // PCX stores the last column and row, not the size, and the first ones stay 0 here: a width of
    // 10 is written as 9. A width or height of 0 would wrap, so both must be at least 1.
    header.replace(8, 2, Le16(width - 1));
    header.replace(10, 2, Le16(height - 1));
    header[65] = 1;
    return header + std::string(64, '\xC1');
}

std::string WestwoodAud() {
    // The explicit length 2 keeps the leading zero byte, at which a plain literal would end. The
    // sizes 100 and 400 stand in the file header and again in the chunk header, and 100 bytes of
    // data follow.
    return Le16(22050) + Le32(100) + Le32(400) + std::string("\x00\x63", 2) + Le16(100) +
           Le16(400) + Le32(0xDEAF) + std::string(100, '\x11');
}

// byName is true where the bytes alone say nothing and the extension of name settles the format.
struct Case {
    const char* what;
    std::string bytes;
    std::string name;
    MediaFormat format;
    bool byName;
};

TEST(MediaIdentity, TellsEachFormatByItsBytesFirstAndItsNameSecond) {
    std::array<uint8_t, 768> grey{};
    for (std::size_t i = 0; i < grey.size(); ++i) {
        // Entry k is the grey (k, k, k), so the three channels and every level from 0 to 255
        // occur.
        grey[i] = static_cast<uint8_t>(i / 3);
    }
    std::string vga = MediaWriters::VgaPalette(grey);
    std::string rgb(768, '\0');
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        rgb[i] = static_cast<char>(i % 256 == 0 ? 0 : i % 256); // reaches 255: not 6-bit
    }
    // One noise serves as the tail of many samples. By itself it is expected to be Unknown under
    // the name sprite.spr, so what turns a sample into a known format is its leading bytes or its
    // extension.
    const std::string noise = RandomBytes(3000, 9);
    // Literals with zero bytes inside carry their length, such as 26 for the VOC header, or they
    // would be cut at the first zero. The WAV named music.aud shows that bytes win over a name,
    // and notes.TXT that the extension's case does not matter.
    const std::vector<Case> cases = {
        {"Smacker", SmackerWriter::Write(SmackerWriter::Sample(16, 16, 2, 0)), "intro.bin",
         MediaFormat::Smacker, false},
        {"WAV", MediaWriters::Wav(8000, 1, std::vector<int16_t>(50, 3)), "a.bin", MediaFormat::Wav,
         false},
        {"WAV named .aud: bytes first", MediaWriters::Wav(8000, 1, std::vector<int16_t>(50, 3)),
         "music.aud", MediaFormat::Wav, false},
        {"VOC", std::string("Creative Voice File\x1A\x1A\x00\x14\x01\x1F\x11", 26) + noise, "v",
         MediaFormat::Voc, false},
        {"Ogg", "OggS" + noise, "x", MediaFormat::Ogg, false},
        {"FLAC", "fLaC" + noise, "x", MediaFormat::Flac, false},
        {"MP3 with ID3", "ID3\x03" + noise, "x", MediaFormat::Mp3, false},
        {"an MPEG frame header before noise", std::string("\xFF\xFB\x90\x64", 4) + noise, "x",
         MediaFormat::Unknown, false},
        {"PNG", std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x10\0\0\0\x10", 24) + noise, "x",
         MediaFormat::Png, false},
        {"BMP", "BM" + Le32(1000) + Le32(0) + Le32(54) + Le32(40) + Le32(8) + Le32(8) + noise, "x",
         MediaFormat::Bmp, false},
        {"GIF", "GIF89a" + Le16(8) + Le16(8) + noise, "x", MediaFormat::Gif, false},
        {"JPEG", std::string("\xFF\xD8\xFF\xE0", 4) + noise, "x", MediaFormat::Jpeg, false},
        {"PCX", Pcx(10, 10), "x", MediaFormat::Pcx, false},
        {"TGA whose pixels fit", Tga(8, 4), "x", MediaFormat::Tga, false},
        {"Westwood AUD", WestwoodAud(), "speech.bin", MediaFormat::WestwoodAud, false},
        {"RIFF palette", MediaWriters::RiffPalette(grey), "x", MediaFormat::PaletteRiff, false},
        {"JASC palette", MediaWriters::JascPalette(grey), "x", MediaFormat::PaletteJasc, false},
        {"768 bytes of at most 63", vga, "x", MediaFormat::PaletteVga, false},
        {"768 printable bytes of at most 63", std::string(768, '?'), "x", MediaFormat::PaletteVga,
         false},
        {"768 bytes of 8-bit values", rgb, "x", MediaFormat::PaletteRgb, false},
        {"1024 bytes", MediaWriters::RgbaPalette(grey), "x", MediaFormat::PaletteRgba, false},
        {"text", "Level 1\r\nThe gate opens.\r\n", "x", MediaFormat::Text, false},
        {"random bytes", noise, "sprite.spr", MediaFormat::Unknown, false},
        {"random bytes named .pcx", noise, "title.pcx", MediaFormat::Pcx, true},
        {"random bytes named .txt", noise, "notes.TXT", MediaFormat::Text, true},
        {"random bytes named .smk", noise, "intro.smk", MediaFormat::Smacker, true},
        {"769 bytes are no palette", rgb + "x", "x", MediaFormat::Unknown, false},
        {"1024 bytes whose fourth bytes differ", noise.substr(0, 1024), "x", MediaFormat::Unknown,
         false},
        {"a TGA header whose pixels do not fit", Tga(8, 4).substr(0, 60), "x", MediaFormat::Unknown,
         false},
        {"empty", "", "x", MediaFormat::Unknown, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto block = EmbeddedBlock::Of(c.bytes, c.name);
        const MediaIdentity identity = MediaIdentity::Of(block->bytes, c.name);
        // Comparing names instead of enum values makes a failure readable.
        EXPECT_EQ(MediaType::FormatName(identity.Format), MediaType::FormatName(c.format));
        EXPECT_EQ(identity.Kind, MediaType::KindOf(c.format));
        EXPECT_EQ(identity.ByName, c.byName);
    }
}

TEST(MediaIdentity, RefusesHeadersThatClaimMoreThanTheLimits) {
    std::string frames = SmackerWriter::Write(SmackerWriter::Sample(16, 16, 2, 0));
    // The frame count is the four bytes at 12, and 0xFFFFFF is the 16777215 of the expected text.
    frames.replace(12, 4, Le32(0xFFFFFF));
    std::string huge = SmackerWriter::Write(SmackerWriter::Sample(16, 16, 2, 0));
    // Width and height lie side by side from byte 4, so eight bytes are swapped for eight and
    // everything behind them stays in place.
    huge.replace(4, 8, Le32(100000) + Le32(100000));
    // The PCX claims 131,070,000 pixels. The PNG's product is too large for a signed 64-bit
    // number, so a limit check that multiplied in one could be passed by a wrapped result.
    const struct {
        const char* what;
        std::string bytes;
        const char* description;
    } cases[] = {
        {"a Smacker frame count", frames, "The video claims 16777215 frames, more than its"},
        {"a Smacker frame size", huge,
         "The picture is 100000 x 100000 pixels, more than 64 megapixels."},
        {"a PCX size", Pcx(65535, 2000),
         "The picture is 65535 x 2000 pixels, more than 64 megapixels."},
        // Sides whose product leaves 64 bits.
        {"a PNG size",
         std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 24) +
             std::string(100, '\0'),
         "The picture is 4294967295 x 4294967295 pixels, more than 64 megapixels."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto block = EmbeddedBlock::Of(c.bytes);
        const MediaIdentity identity = MediaIdentity::Of(block->bytes, "x");
        EXPECT_EQ(identity.Refused.Failure, media::MediaOutcome::Kind::Limit);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test; the frame count's expected text is just a beginning.
        EXPECT_EQ(identity.Refused.Description.rfind(c.description, 0), 0u)
            << identity.Refused.Description;
    }
}

} // namespace
} // namespace korvex::test
