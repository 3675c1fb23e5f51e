/*
 * Runs the command line's extract --convert on archives built in a temporary folder, then checks
 * the exit status, the messages and exactly which files are left on disk. The fixture's tests
 * share one archive of six blocks, numbered from 1 in the order they are added. The video tests
 * build their own archives, since they need Smacker data of chosen length. A block that fails to
 * convert must leave nothing behind, so many checks are for files that must not exist.
 */
#include "CliChild.h"
#include "CliProcess.h"

#include "ArchiveBuilder.h"
#include "MediaWriters.h"
#include "SmackerWriter.h"
#include "TempDir.h"
#include "TmpfsMount.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace korvex::test {
namespace {

namespace fs = std::filesystem;

// A file that is missing or cannot be opened reads as an empty string, so callers check the size
// before they index into the result.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class CliConvert : public ::testing::Test {
protected:
    // Block numbers in the tests follow the order of the Add calls, so a new block belongs at the
    // end, and the "5 of 6" count changes with it. A failed ASSERT here keeps the test body from
    // running.
    void SetUp() override {
        std::array<uint8_t, 768> colours{};
        for (std::size_t i = 0; i < colours.size(); ++i) {
            // The cast wraps at 256, so entry bytes run 0, 5, ... 255, then 4 for i = 52.
            colours[i] = static_cast<uint8_t>(i * 5);
        }
        std::vector<uint8_t> indices(40 * 30);
        for (std::size_t i = 0; i < indices.size(); ++i) {
            indices[i] = static_cast<uint8_t>(i);
        }
        std::vector<int16_t> samples(2000);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // Wraps into the 16-bit range: i = 34 gives 33218, stored as -32318.
            samples[i] = static_cast<int16_t>(i * 977);
        }
        wav = MediaWriters::Wav(11025, 2, samples);
        const std::string pcx = MediaWriters::Pcx(40, 30, indices, colours);
        ArchiveBuilder builder;
        builder.Add("title.pcx", pcx);                              // 1
        // WAV data under an .aud name: the converted file must be speech.wav, with these same
        // bytes.
        builder.Add("speech.aud", wav);                             // 2
        builder.Add("game.pal", MediaWriters::VgaPalette(colours)); // 3
        builder.Add("readme.txt", "Hello.\r\n");                    // 4
        builder.Add("hero.spr", std::string(1500, '\x07'));         // 5
        // A PCX header takes 128 bytes, so this cut leaves only 12 bytes of picture data.
        builder.Add("broken.pcx", pcx.substr(0, 140));              // 6
        ASSERT_TRUE(builder.WriteTo(archive));
    }

    TempDir folder;
    // Initialised from folder, which therefore has to be declared before it.
    std::string archive = folder.File("game.cfs");
    std::string wav;
};

TEST_F(CliConvert, PicturesPalettesAndSoundsComeOutConvertedAndTheRestAsTheyAre) {
    const std::string out = folder.File("out");
    const CliProcess::Result result = Cli({"extract", archive, "--all", "--convert", "-o", out});
    EXPECT_EQ(result.status, 1) << result.err; // the broken picture fails
    const std::string title = Read(out + "/title.png");
    // Guards the reads below: substr(1, 3) throws on an empty string, and title[25] needs at least
    // 26 bytes.
    ASSERT_GT(title.size(), 26u);
    EXPECT_EQ(title.substr(1, 3), "PNG");
    // Byte 25 is the PNG colour type: 8 bytes of signature, 8 of chunk length and name, 4 each of
    // width and height, and 1 of bit depth come before it. Type 3 means indexed colour.
    EXPECT_EQ(static_cast<unsigned char>(title[25]), 3) << "a paletted PNG";
    const std::string palette = Read(out + "/game.png");
    ASSERT_GT(palette.size(), 24u);
    // Width and height are big-endian 32-bit numbers at offsets 16 and 20. The explicit length 8
    // is needed because the literal begins with a zero byte.
    EXPECT_EQ(palette.substr(16, 8), std::string("\0\0\0\x10\0\0\0\x10", 8)) << "16 x 16";
    EXPECT_EQ(Read(out + "/speech.wav"), wav);
    EXPECT_EQ(Read(out + "/readme.txt"), "Hello.\r\n");
    EXPECT_EQ(Read(out + "/hero.spr"), std::string(1500, '\x07'));
    EXPECT_FALSE(fs::exists(out + "/title.pcx"));
    // The broken picture is told and nothing of it is left, neither
    // converted nor raw.
    EXPECT_NE(result.err.find("Block 6 (broken.png)"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(out + "/broken.png"));
    EXPECT_FALSE(fs::exists(out + "/broken.pcx"));
    EXPECT_NE(result.out.find("5 of 6"), std::string::npos) << result.out;
}

TEST_F(CliConvert, DryRunTellsTheConvertedNamesAndWritesNothing) {
    const std::string out = folder.File("out");
    const CliProcess::Result result =
        Cli({"extract", archive, "--all", "--convert", "--dry-run", "-o", out});
    // The same selection exits with 1 when really extracted, because of block 6; a dry run still
    // succeeds.
    EXPECT_EQ(result.status, 0) << result.err;
    for (const char* name : {"/title.png", "/speech.wav", "/game.png", "/readme.txt"}) {
        EXPECT_NE(result.out.find(out + name), std::string::npos) << name << "\n" << result.out;
    }
    EXPECT_FALSE(fs::exists(out));
}

// Goes through three policies on one folder, in an order that matters: the default skips and
// "rename" writes beside the file, so "mine" survives until "always" replaces it.
TEST_F(CliConvert, AnExistingFileIsKeptUnlessTold) {
    const std::string out = folder.File("out");
    fs::create_directories(out);
    std::ofstream(out + "/speech.wav") << "mine";
    CliProcess::Result result = Cli({"extract", archive, "2", "--convert", "-o", out});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("skipped"), std::string::npos) << result.err;
    EXPECT_EQ(Read(out + "/speech.wav"), "mine");
    result = Cli({"extract", archive, "2", "--convert", "--overwrite", "rename", "-o", out});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Read(out + "/speech.wav"), "mine");
    EXPECT_EQ(fs::directory_iterator(out) == fs::directory_iterator(), false);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(out)) {
        // The new name is left open: any other file with the sound's bytes counts, and there must
        // be exactly one.
        files += entry.path().filename() != "speech.wav" && Read(entry.path()) == wav ? 1 : 0;
    }
    EXPECT_EQ(files, 1);
    result = Cli({"extract", archive, "2", "--convert", "--overwrite", "always", "-o", out});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Read(out + "/speech.wav"), wav);
}

TEST_F(CliConvert, ConvertWithAManifestIsRefused) {
    const CliProcess::Result result = Cli({"extract", archive, "--all", "--convert", "--manifest",
                                           folder.File("m.json"), "-o", folder.File("out")});
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.err.find("--convert cannot be used with --manifest"), std::string::npos)
        << result.err;
    EXPECT_FALSE(fs::exists(folder.File("out")));
    EXPECT_FALSE(fs::exists(folder.File("m.json")));
}

TEST(CliConvertVideo, ASmackerBlockBecomesAFolderOfFramesAndNothingOfACutOne) {
    TempDir folder;
    const std::string archive = folder.File("game.cfs");
    const std::string smacker = SmackerWriter::Write(SmackerWriter::Sample(32, 16, 3, 11025));
    ArchiveBuilder builder;
    builder.Add("intro.smk", smacker);
    // Half of the file is a video that breaks off; neither a frames folder nor the raw block may
    // remain of it.
    builder.Add("cut.smk", smacker.substr(0, smacker.size() / 2));
    ASSERT_TRUE(builder.WriteTo(archive));
    const std::string out = folder.File("out");
    const CliProcess::Result result = Cli({"extract", archive, "--all", "--convert", "-o", out});
    EXPECT_EQ(result.status, 1) << result.err;
    for (const char* name : {"000001.png", "000002.png", "000003.png", "audio.wav"}) {
        EXPECT_TRUE(fs::is_regular_file(out + "/intro.frames/" + name)) << name;
    }
    EXPECT_FALSE(fs::exists(out + "/intro.frames/000004.png"));
    EXPECT_FALSE(fs::exists(out + "/cut.frames"));
    EXPECT_FALSE(fs::exists(out + "/cut.smk"));
    EXPECT_NE(result.err.find("Block 2 (cut.frames)"), std::string::npos) << result.err;
}

TEST(CliConvertVideo, CtrlCWhileWritingFramesLeavesNoFrame) {
    TempDir folder;
    const std::string archive = folder.File("game.cfs");
    ArchiveBuilder builder;
    builder.Add("movie.smk", SmackerWriter::Write(SmackerWriter::Sample(640, 480, 600, 11025)));
    ASSERT_TRUE(builder.WriteTo(archive));
    const std::string out = folder.File("out");
    // Made beforehand because is_empty below throws on a missing path.
    fs::create_directories(out);
    CliChild child({"extract", archive, "1", "--convert", "-o", out}, [] {});
    // Interrupted once some frames are written, well before the last.
    const std::string frames = out + "/movie.frames";
    // The deadline ends the polling if the third frame never appears, so the test fails instead of
    // hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(frames + "/000003.png") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(child.Pid(), SIGINT);
    const CliChild::Result result = child.Wait();
    EXPECT_TRUE(result.exited);
    // 128 plus 2, the number of SIGINT, as shells report it.
    EXPECT_EQ(result.status, 130) << result.err;
    EXPECT_FALSE(fs::exists(frames)) << "the frames written before the stop are removed";
    EXPECT_TRUE(fs::is_empty(out));
}

// A video of 60 frames of 320 x 200 takes about 160 KiB in the archive but
// 11 MiB as PNG frames: the room is checked for what is written.
TEST(CliConvertVideo, TheRoomCheckCountsTheDecodedFrames) {
    TmpfsMount disk("size=4m");
    if (!disk.Mounted()) {
        GTEST_SKIP() << disk.Why();
    }
    TempDir folder;
    const std::string archive = folder.File("game.cfs");
    ArchiveBuilder builder;
    builder.Add("movie.smk", SmackerWriter::Write(SmackerWriter::Sample(320, 200, 60, 11025)));
    ASSERT_TRUE(builder.WriteTo(archive));
    // Keeps the raw block well within the 4 MiB disk, so a refusal can only come from the decoded
    // size.
    ASSERT_LT(fs::file_size(archive), 2u << 20);
    // One target folder does not exist yet and the other is the mount point itself; the room has
    // to be found for both.
    for (const std::string& out : {disk.Path() + "/new", disk.Path()}) {
        SCOPED_TRACE(out);
        const CliProcess::Result refused =
            Cli({"extract", archive, "--all", "--convert", "-o", out});
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.err.find("--force writes anyway"), std::string::npos) << refused.err;
        EXPECT_FALSE(fs::exists(out + "/movie.frames"));
    }
    // The counterpart: without --convert the same block fits on the same disk and is written.
    const CliProcess::Result plain = Cli({"extract", archive, "--all", "-o", disk.Path()});
    EXPECT_EQ(plain.status, 0) << plain.err;
}

} // namespace
} // namespace korvex::test
