/*
 * Converts small pictures, palettes, sounds and videos and compares the results with FFmpeg's
 * decoding or with the input's own bytes. Apart from the table of names, a test wraps its bytes in
 * an EmbeddedBlock, takes a MediaIdentity from them and passes both to BlockConverter. Convert
 * hands back the converted bytes, while Write and WriteFrames put files into an OutputFolder that
 * has to be opened first. Tests that can show nothing without FFmpeg skip when it is missing.
 */
#include "Md5.h"
#include "MediaFixture.h"
#include "MediaWriters.h"
#include "SmackerWriter.h"

#include "io/output/OutputFolder.h"
#include "media/convert/BlockConverter.h"
#include "media/identify/MediaIdentity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace korvex::test {
namespace {

using media::BlockConverter;
using media::MediaOutcome;

// The stream is a temporary that closes at the end of the statement, so the file is complete
// before FFmpeg or a converter looks at it.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The PNG's colour type: 2 RGB, 3 paletted, 6 RGBA.
int ColourType(const std::string& png) {
    // Byte 25 follows the 8-byte signature, the length and name of the IHDR chunk (8), width and
    // height (8) and the bit depth (1). Shorter data gives -1, which equals no colour type.
    return png.size() > 25 ? static_cast<unsigned char>(png[25]) : -1;
}

// Identifies the bytes under a neutral name, so no media extension hints at the format, and
// converts them in memory. The caller has to look at outcome before using the returned string.
std::string ConvertBlock(const std::string& bytes, MediaOutcome& outcome) {
    const auto block = EmbeddedBlock::Of(bytes);
    const media::MediaIdentity identity = media::MediaIdentity::Of(block->bytes, "block.bin");
    std::string converted;
    outcome = BlockConverter::Convert(block->bytes, identity, converted);
    return converted;
}

TEST(Convert, PicturesBecomePngsWithFfmpegsPixels) {
    if (!Ffmpeg::Available()) {
        GTEST_SKIP() << "ffmpeg is missing: no pictures to convert";
    }
    // The odd width brings row padding into play: 97 pixels of 3 bytes are 291 bytes, which a BMP
    // pads to 292.
    const std::string source = "-f lavfi -i testsrc=size=97x61:rate=1 -frames:v 1";
    // The expected type depends on the pixels and not only on the source's format: paletted input
    // stays paletted, and an RGBA picture keeps its alpha channel only if something in it is
    // transparent.
    const struct {
        const char* what;
        const char* arguments;
        const char* file;
        int colourType;
    } cases[] = {
        {"PCX, 24-bit", "-c:v pcx -pix_fmt rgb24", "a.pcx", 2},
        {"PCX, paletted", "-c:v pcx -pix_fmt pal8", "b.pcx", 3},
        {"TGA, paletted", "-c:v targa -pix_fmt pal8", "c.tga", 3},
        {"BMP, paletted", "-c:v bmp -pix_fmt pal8", "d.bmp", 3},
        {"BMP, 24-bit", "-c:v bmp -pix_fmt bgr24", "e.bmp", 2},
        {"PNG, opaque RGBA", "-c:v png -pix_fmt rgba", "f.png", 2},
        {"PNG, transparent", "-vf format=rgba,colorchannelmixer=aa=0.5 -c:v png -pix_fmt rgba",
         "g.png", 6},
    };
    TempDir folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Make also leaves the source in the folder under c.file, where FrameMd5s reads it further
        // down.
        const std::string bytes =
            Ffmpeg::Make(folder, source + " " + c.arguments + " -f image2", c.file);
        ASSERT_FALSE(bytes.empty());
        MediaOutcome outcome;
        const std::string png = ConvertBlock(bytes, outcome);
        ASSERT_TRUE(outcome.IsDone()) << outcome.Description;
        EXPECT_EQ(png.substr(1, 3), "PNG");
        EXPECT_EQ(ColourType(png), c.colourType);
        // The prefix keeps the result apart from its source, since g.png has the extension of a
        // converted file already.
        const std::string path = folder.File(std::string("converted-") + c.file + ".png");
        WriteFile(path, png);
        const std::vector<std::string> original = Ffmpeg::FrameMd5s(folder.File(c.file));
        ASSERT_FALSE(original.empty());
        EXPECT_EQ(Ffmpeg::FrameMd5s(path), std::vector<std::string>{original[0]});
    }
}

TEST(Convert, PaletteBecomesSixteenBySixteenEntriesInOrder) {
    if (!Ffmpeg::Available()) {
        GTEST_SKIP() << "ffmpeg is missing: no decoding to compare with";
    }
    std::array<uint8_t, 768> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // Clearing the two low bits leaves values that six bits can hold, so one array serves all
        // three palette formats. For i = 5, 185 + 1 = 186 becomes 184.
        colours[i] = static_cast<uint8_t>((i * 37 + i / 3) & 0xFC);
    }
    std::array<uint8_t, 768> widened{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const uint8_t v = colours[i] >> 2;
        // The six bits are spread over the full range by repeating the top two at the bottom: 184
        // gives v = 46, and 184 | 2 = 186. The 8-bit formats are expected to come through without
        // this step.
        widened[i] = static_cast<uint8_t>((v << 2) | (v >> 4));
    }
    const struct {
        const char* what;
        std::string bytes;
        const std::array<uint8_t, 768>& expected;
    } cases[] = {
        {"6-bit VGA", MediaWriters::VgaPalette(colours), widened},
        {"RIFF", MediaWriters::RiffPalette(colours), colours},
        {"JASC", MediaWriters::JascPalette(colours), colours},
    };
    TempDir folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MediaOutcome outcome;
        const std::string png = ConvertBlock(c.bytes, outcome);
        ASSERT_TRUE(outcome.IsDone()) << outcome.Description;
        const std::string path = folder.File(std::string(c.what) + ".png");
        WriteFile(path, png);
        EXPECT_EQ(Ffmpeg::Streams(path).substr(0, 9), "png,16,16");
        // A picture of 16 x 16 RGB pixels is 768 bytes, exactly the palette in entry order, so the
        // hash of the array is the frame's hash. A swapped entry or channel would change it.
        EXPECT_EQ(Ffmpeg::FrameMd5s(path),
                  std::vector<std::string>{Md5Hex(c.expected.data(), c.expected.size())});
    }
}

TEST(Convert, SoundBecomesSixteenBitWavWithFfmpegsSamples) {
    if (!Ffmpeg::Available()) {
        GTEST_SKIP() << "ffmpeg is missing: no sound to convert";
    }
    const std::string source = "-f lavfi -i sine=frequency=300:duration=0.5:sample_rate=11025";
    const struct {
        const char* what;
        const char* arguments;
        const char* file;
    } cases[] = {
        {"WAV, stereo", "-ac 2 -c:a pcm_s16le", "a.wav"},
        {"VOC", "-c:a pcm_u8 -f voc", "b.voc"},
        {"Westwood AUD", "-c:a adpcm_ima_ws -f wsaud", "c.aud"},
    };
    TempDir folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = Ffmpeg::Make(folder, source + " " + c.arguments, c.file);
        ASSERT_FALSE(bytes.empty());
        MediaOutcome outcome;
        const std::string wav = ConvertBlock(bytes, outcome);
        ASSERT_TRUE(outcome.IsDone()) << outcome.Description;
        const std::string path = folder.File(std::string("converted-") + c.file + ".wav");
        WriteFile(path, wav);
        // The block's own rate, as FFmpeg reads it (a VOC's time constant
        // makes 11025 Hz into 10989 Hz), as 16-bit PCM.
        const std::string streams = Ffmpeg::Streams(folder.File(c.file));
        // Only the codec name may differ. Everything from the first comma of the source's listing
        // on has to be the same for the converted file.
        EXPECT_EQ(Ffmpeg::Streams(path), "pcm_s16le" + streams.substr(streams.find(',')));
        int original = 0;
        int converted = 0;
        EXPECT_EQ(Ffmpeg::SoundMd5(path, &converted),
                  Ffmpeg::SoundMd5(folder.File(c.file), &original));
        EXPECT_EQ(converted, original);
        // Two decodes that both gave nothing would agree in hash and count, so the sound must also
        // have a length.
        EXPECT_GT(converted, 0);
    }
}

TEST(Convert, DamagedBlockIsAnErrorAndLeavesNoFile) {
    std::array<uint8_t, 768> palette{};
    const std::vector<uint8_t> indices(30 * 20, 7);
    const std::string pcx = MediaWriters::Pcx(30, 20, indices, palette);
    // The PCX keeps its 128-byte header and 12 bytes of pixel data. The WAV text needs its
    // explicit length of 20 because it contains zero bytes, and the 16 bytes of 0xFF behind it
    // fill the whole format chunk with impossible values.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"PCX cut in its pixels", pcx.substr(0, 140)},
        {"WAV of a broken header",
         std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0", 20) + std::string(16, '\xff')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto block = EmbeddedBlock::Of(c.bytes);
        const media::MediaIdentity identity = media::MediaIdentity::Of(block->bytes, "block.bin");
        // The damaged block must still be recognised as convertible, otherwise Write could fail
        // for want of a target and the decoding error would go untested.
        ASSERT_NE(BlockConverter::TargetOf(identity), BlockConverter::Target::None);
        TempDir out;
        OutputFolder folder;
        FileError error;
        ASSERT_TRUE(folder.Open(out.Path(), error));
        const MediaOutcome outcome =
            BlockConverter::Write(block->bytes, identity, folder, "block.png", false);
        EXPECT_TRUE(outcome.IsFailed());
        EXPECT_FALSE(outcome.Description.empty());
        // An empty folder rules out a partial or temporary file as well as the finished one.
        EXPECT_TRUE(std::filesystem::is_empty(out.Path()));
    }
}

TEST(Convert, WritesTheConvertedFileAndRefusesToOverwriteUnlessTold) {
    std::vector<int16_t> samples(600);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The product wraps around the 16-bit range, so the samples take both signs: i = 34 gives
        // 33218, stored as -32318.
        samples[i] = static_cast<int16_t>(i * 977);
    }
    const std::string wav = MediaWriters::Wav(11025, 2, samples);
    const auto block = EmbeddedBlock::Of(wav, "sound.wav");
    const media::MediaIdentity identity = media::MediaIdentity::Of(block->bytes, "sound.wav");
    ASSERT_EQ(BlockConverter::TargetOf(identity), BlockConverter::Target::Wav);
    TempDir out;
    OutputFolder folder;
    FileError error;
    ASSERT_TRUE(folder.Open(out.Path(), error));
    // The file already there has contents that no conversion could produce, so the read after the
    // refused write shows whether it was touched.
    WriteFile(out.File("sound.wav"), "old");
    EXPECT_TRUE(
        BlockConverter::Write(block->bytes, identity, folder, "sound.wav", false).IsFailed());
    std::string kept;
    std::ifstream(out.File("sound.wav"), std::ios::binary) >> kept;
    EXPECT_EQ(kept, "old");
    const MediaOutcome written =
        BlockConverter::Write(block->bytes, identity, folder, "sound.wav", true);
    ASSERT_TRUE(written.IsDone()) << written.Description;
    std::ifstream in(out.File("sound.wav"), std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    EXPECT_EQ(content, wav); // a 16-bit PCM WAV comes out as it went in
}

// A stop callback that lets the conversion run to its end. Being a plain function, it also fits
// the function pointer in the table of the damaged videos.
bool NeverStop() {
    return false;
}

// Directory iteration has no fixed order, so the names are sorted before they are compared. A
// missing folder throws and fails the test.
std::vector<std::string> FilesIn(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Convert, SmackerBecomesAFolderOfPngFramesAndItsSound) {
    // Seven frames of 40 x 24 pixels are 60 blocks each, with 11025 * 100 / 1000 = 1102 samples of
    // sound per frame.
    const std::string smacker = SmackerWriter::Write(SmackerWriter::Sample(40, 24, 7, 11025));
    const auto block = EmbeddedBlock::Of(smacker, "intro.smk");
    const media::MediaIdentity identity = media::MediaIdentity::Of(block->bytes, "intro.smk");
    ASSERT_EQ(BlockConverter::TargetOf(identity), BlockConverter::Target::Frames);
    TempDir out;
    OutputFolder folder;
    FileError error;
    ASSERT_TRUE(folder.Open(out.Path(), error));
    const MediaOutcome written = BlockConverter::WriteFrames(block->bytes, identity, folder,
                                                             "intro.frames", false, NeverStop);
    ASSERT_TRUE(written.IsDone()) << written.Description;
    const std::string frames = out.File("intro.frames");
    EXPECT_EQ(FilesIn(frames),
              (std::vector<std::string>{"000001.png", "000002.png", "000003.png", "000004.png",
                                        "000005.png", "000006.png", "000007.png", "audio.wav"}));
    // Without replace, an existing folder is refused and left as it is.
    EXPECT_TRUE(BlockConverter::WriteFrames(block->bytes, identity, folder, "intro.frames", false,
                                            NeverStop)
                    .IsFailed());
    EXPECT_EQ(FilesIn(frames).size(), 8u);
    // The checks up to here need no FFmpeg, so the test ends as passed instead of being reported
    // as skipped.
    if (!Ffmpeg::Available()) {
        return;
    }
    // The source video goes beside the frames folder, not into it, so that FFmpeg can decode it
    // for comparison.
    const std::string path = out.File("intro.smk");
    WriteFile(path, smacker);
    const std::vector<std::string> expected = Ffmpeg::FrameMd5s(path);
    ASSERT_EQ(expected.size(), 7u);
    for (std::size_t f = 0; f < expected.size(); ++f) {
        char name[32];
        // File numbers start at 1 while the expected hashes start at 0, so frame 0 is compared
        // with 000001.png.
        std::snprintf(name, sizeof name, "/%06zu.png", f + 1);
        const std::string png = frames + name;
        std::ifstream in(png, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        EXPECT_EQ(ColourType(bytes), 2) << name;
        EXPECT_EQ(Ffmpeg::FrameMd5s(png), std::vector<std::string>{expected[f]}) << name;
    }
    int original = 0;
    int converted = 0;
    EXPECT_EQ(Ffmpeg::SoundMd5(frames + "/audio.wav", &converted),
              Ffmpeg::SoundMd5(path, &original));
    EXPECT_EQ(converted, original);
}

// Asks for a stop the first time it is called.
bool StopAtOnce() {
    return true;
}

TEST(Convert, ADamagedOrStoppedVideoLeavesNoFolder) {
    const std::string smacker = SmackerWriter::Write(SmackerWriter::Sample(40, 24, 7, 11025));
    // The whole video is 16467 bytes, so the half ends at 8233, inside the fourth frame. Header,
    // trees and three frames are intact, and the damage lies only in what follows them.
    const struct {
        const char* what;
        std::string bytes;
        bool (*stop)();
    } cases[] = {
        {"cut in half", smacker.substr(0, smacker.size() / 2), NeverStop},
        {"stopped", smacker, StopAtOnce},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto block = EmbeddedBlock::Of(c.bytes, "intro.smk");
        const media::MediaIdentity identity = media::MediaIdentity::Of(block->bytes, "intro.smk");
        TempDir out;
        OutputFolder folder;
        FileError error;
        ASSERT_TRUE(folder.Open(out.Path(), error));
        const MediaOutcome written = BlockConverter::WriteFrames(block->bytes, identity, folder,
                                                                 "intro.frames", false, c.stop);
        // The check is for not done instead of failed, so it covers a stop as well as an error.
        EXPECT_FALSE(written.IsDone());
        EXPECT_TRUE(std::filesystem::is_empty(out.Path()));
    }
}

TEST(Convert, ConvertedNamesTakeTheTargetsExtension) {
    // Only a dot inside the last path part, and not at its start, begins an extension:
    // dir.v2/noext and .hidden get one added, while TITLE.PCX has its own replaced. Without a
    // target the name stays as it is.
    const struct {
        const char* name;
        BlockConverter::Target target;
        const char* expected;
    } cases[] = {
        {"TITLE.PCX", BlockConverter::Target::Png, "TITLE.png"},
        {"sounds/hit.aud", BlockConverter::Target::Wav, "sounds/hit.wav"},
        {"noext", BlockConverter::Target::Png, "noext.png"},
        {"dir.v2/noext", BlockConverter::Target::Wav, "dir.v2/noext.wav"},
        {".hidden", BlockConverter::Target::Png, ".hidden.png"},
        {"INTRO.SMK", BlockConverter::Target::Frames, "INTRO.frames"},
        {"data.bin", BlockConverter::Target::None, "data.bin"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BlockConverter::ConvertedName(c.name, c.target), c.expected) << c.name;
    }
}

} // namespace
} // namespace korvex::test
