/*
 * Runs korvex-cli probe on archives built in a temporary folder and checks the kind, the format
 * and the facts it reports for each block. The fixture writes an archive of eight blocks before
 * each test, and its Probe() returns the parsed --json output, in which block n is element n - 1.
 * Some tests write another archive to the same path first, so that Probe() reads that one instead.
 * The JSON of the first archive also serves as the measure for the JSON lines. Files made by
 * ffmpeg are probed only where it is installed.
 */
#include "CliProcess.h"

#include "ArchiveBuilder.h"
#include "MediaWriters.h"
#include "SmackerWriter.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace korvex::test {
namespace {

using nlohmann::json;

std::array<uint8_t, 768> Colours() {
    std::array<uint8_t, 768> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // The cast keeps the low 8 bits: entry 51 is 255 and entry 52, 260, becomes 4. The 768
        // bytes are 256 colours of three parts each.
        colours[i] = static_cast<uint8_t>(i * 5);
    }
    return colours;
}

bool HaveFfmpeg() {
    return ::access("/usr/bin/ffmpeg", X_OK) == 0;
}

// A file ffmpeg writes from one of its test sources.
std::string Made(const TempDir& folder, const std::string& arguments, const std::string& file) {
    const std::string path = folder.File(file);
    const std::string command =
        "ffmpeg -nostdin -v error -y " + arguments + " '" + path + "' >/dev/null 2>&1";
    // A failed command gives an empty string, which the caller has to check for; the messages of
    // ffmpeg are discarded.
    if (std::system(command.c_str()) != 0) {
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The numbers beside the blocks are the ones that the tests and the command line use, so a new
// block belongs at the end.
class CliProbe : public ::testing::Test {
protected:
    void SetUp() override {
        // 12 frames at the 10 a second that the first test expects make its duration of 1.2 s.
        const SmackerWriter::Video video = SmackerWriter::Sample(64, 48, 12, 22050);
        const std::string smacker = SmackerWriter::Write(video);
        std::vector<uint8_t> indices(40 * 30);
        for (std::size_t i = 0; i < indices.size(); ++i) {
            // The index wraps after 255, so the 1200 pixels use all 256 colours.
            indices[i] = static_cast<uint8_t>(i);
        }
        ArchiveBuilder builder;
        builder.Add("intro.smk", smacker);                                                      // 1
        builder.Add("title.pcx", MediaWriters::Pcx(40, 30, indices, Colours()));                // 2
        // 22050 samples shared by 2 channels are 11025 for each, one second at 11025 Hz.
        builder.Add("speech.aud", MediaWriters::Wav(11025, 2, std::vector<int16_t>(22050, 9))); // 3
        builder.Add("game.pal", MediaWriters::VgaPalette(Colours()));                           // 4
        builder.Add("menu.pal", MediaWriters::JascPalette(Colours()));                          // 5
        builder.Add("readme.txt", "Hello.\r\n");                                                // 6
        builder.Add("hero.spr", std::string(1500, '\x07'));                                     // 7
        // The first half of the same video keeps the header, so format and size can still be told,
        // but not all of the frames.
        builder.Add("cut.smk", smacker.substr(0, smacker.size() / 2));                          // 8
        ASSERT_TRUE(builder.WriteTo(archive));
    }

    // Expects status 0 even though the archive may have damaged blocks: those carry an "error"
    // field in their own entry. Output that is not JSON makes parse throw, which fails the test.
    json Probe(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> arguments = {"probe", archive, "--json"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const CliProcess::Result result = Cli(arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        return json::parse(result.out);
    }

    // Must stay above archive, which takes its path from it.
    TempDir folder;
    std::string archive = folder.File("game.cfs");
};

TEST_F(CliProbe, TellsEachBlocksKindFormatAndFacts) {
    const json blocks = Probe();
    ASSERT_EQ(blocks.size(), 8u);
    const json expected = json::parse(R"([
        {"block": 1, "name": "intro.smk", "kind": "video", "format": "smacker", "width": 64,
         "height": 48, "frames": 12, "frame_rate": 10.0, "audio_tracks": 1,
         "sample_rate": 22050, "channels": 1, "duration": 1.2, "colours": 256},
        {"block": 2, "name": "title.pcx", "kind": "picture", "format": "pcx", "width": 40,
         "height": 30, "colours": 256},
        {"block": 3, "name": "speech.aud", "kind": "audio", "format": "wav",
         "sample_rate": 11025, "channels": 2, "duration": 1.0},
        {"block": 4, "name": "game.pal", "kind": "palette", "format": "palette-vga",
         "colours": 256},
        {"block": 5, "name": "menu.pal", "kind": "palette", "format": "palette-jasc",
         "colours": 256},
        {"block": 6, "name": "readme.txt", "kind": "text", "format": "text"},
        {"block": 7, "name": "hero.spr", "kind": "data", "format": "unknown"}
    ])");
    // Goes by the length of expected, which leaves out block 8. The other entries are compared
    // whole, so a missing or an extra field fails.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(blocks[i], expected[i]) << blocks[i].dump();
    }
    // The cut video: its format, and why it cannot be decoded.
    EXPECT_EQ(blocks[7]["kind"], "video");
    EXPECT_EQ(blocks[7]["format"], "smacker");
    ASSERT_TRUE(blocks[7].contains("error"));
    // Only the beginning is compared; the rest of the message is left open.
    EXPECT_EQ(blocks[7]["error"].get<std::string>().rfind("The video's frames need ", 0), 0u);
}

TEST_F(CliProbe, LinesAndJsonLinesSayTheSame) {
    const json blocks = Probe();
    const CliProcess::Result lines = Cli({"probe", archive, "--jsonl"});
    ASSERT_EQ(lines.status, 0);
    std::istringstream in(lines.out);
    std::string line;
    std::size_t i = 0;
    while (std::getline(in, line)) {
        // Stops at a line too many before it is used as an index; the check after the loop catches
        // a line too few.
        ASSERT_LT(i, blocks.size());
        EXPECT_EQ(json::parse(line), blocks[i++]);
    }
    EXPECT_EQ(i, blocks.size());

    const CliProcess::Result text = Cli({"probe", archive});
    ASSERT_EQ(text.status, 0) << text.err;
    std::istringstream table(text.out);
    std::vector<std::string> rows;
    while (std::getline(table, line)) {
        rows.push_back(line);
    }
    // The heading and eight blocks, so rows[n] is block n.
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[0], "Block  Kind     Format        Facts");
    EXPECT_EQ(rows[1], "    1  video    smacker       64x48, 12 frames, 10 fps, 1.2 s, 1 sound "
                       "track, 22050 Hz, mono, 256 colours");
    EXPECT_EQ(rows[3], "    3  audio    wav           1 s, 11025 Hz, stereo");
    // A block without facts ends after its format, with no spaces behind it.
    EXPECT_EQ(rows[7], "    7  data     unknown");
    // The size is known from the header and stands before the error.
    EXPECT_EQ(
        rows[8].rfind("    8  video    smacker       64x48, error: The video's frames need ", 0),
        0u);
}

// "*.PAL" with -i chooses blocks 4 and 5, "2" chooses title.pcx, and "nothing" matches no block.
// That makes the status 1, but the chosen blocks are still printed, in the archive's order and not
// in that of the arguments.
TEST_F(CliProbe, TakesTheSelectionOfList) {
    const CliProcess::Result chosen =
        Cli({"probe", archive, "--jsonl", "*.PAL", "-i", "2", "nothing"});
    EXPECT_EQ(chosen.status, 1);
    EXPECT_EQ(chosen.err.rfind("korvex-cli: ", 0), 0u) << chosen.err;
    EXPECT_NE(chosen.err.find("nothing"), std::string::npos) << chosen.err;
    std::istringstream in(chosen.out);
    std::string line;
    std::vector<int> numbers;
    while (std::getline(in, line)) {
        numbers.push_back(json::parse(line)["block"].get<int>());
    }
    EXPECT_EQ(numbers, (std::vector<int>{2, 4, 5}));
}

TEST_F(CliProbe, FailuresAndUsageErrors) {
    // Two output forms at once are a usage error, status 2; an archive that cannot be opened is a
    // failure, status 1.
    EXPECT_EQ(Cli({"probe", archive, "--json", "--jsonl"}).status, 2);
    const CliProcess::Result missing = Cli({"probe", folder.File("none.cfs")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err.rfind("korvex-cli: ", 0), 0u) << missing.err;
    EXPECT_EQ(missing.out, "");

    // A block whose data runs past the end of the archive: listed with the
    // reason, and the rest still probed.
    ArchiveBuilder builder;
    builder.Add("title.pcx", MediaWriters::Pcx(4, 4, std::vector<uint8_t>(16, 1), Colours()));
    ArchiveBuilder::Block past;
    past.name = "past.wav";
    past.data = "RIFF";
    // The block holds 4 bytes but declares an end of 1,073,741,824.
    past.endOverride = 1 << 30;
    builder.Add(past);
    // Replaces the fixture's archive, which Probe() reads by its path.
    ASSERT_TRUE(builder.WriteTo(archive));
    const json blocks = Probe();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0]["format"], "pcx");
    ASSERT_TRUE(blocks[1].contains("error")) << blocks[1].dump();
    EXPECT_EQ(blocks[1]["error"].get<std::string>().rfind("Block 2: ", 0), 0u);
}

TEST_F(CliProbe, FilesOfFfmpegAreTold) {
    if (!HaveFfmpeg()) {
        GTEST_SKIP() << "ffmpeg is missing: no files of its encoders to probe";
    }
    const std::string picture = "-f lavfi -i testsrc=size=50x40:rate=1 -frames:v 1 -f image2";
    // Half a second at 8000 Hz, 4000 samples.
    const std::string sound = "-f lavfi -i sine=frequency=500:duration=0.5:sample_rate=8000";
    const struct {
        std::string arguments;
        const char* file;
        const char* format;
    } cases[] = {
        {sound + " -c:a adpcm_ima_ws -f wsaud", "a.aud", "westwood-aud"},
        {sound + " -c:a pcm_u8 -f voc", "a.voc", "voc"},
        {picture + " -c:v targa", "a.tga", "tga"},
        {picture + " -c:v bmp", "a.bmp", "bmp"},
    };
    ArchiveBuilder builder;
    // c has to be a reference: its address less that of the array is the index in the block's
    // name. Names such as "block.0" give no hint, so the format must be told from the bytes.
    for (const auto& c : cases) {
        const std::string bytes = Made(folder, c.arguments, c.file);
        ASSERT_FALSE(bytes.empty()) << c.file;
        builder.Add(std::string("block.") + std::to_string(&c - cases), bytes);
    }
    ASSERT_TRUE(builder.WriteTo(archive));
    const json blocks = Probe();
    ASSERT_EQ(blocks.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].file);
        EXPECT_EQ(blocks[i]["format"], cases[i].format);
        EXPECT_FALSE(blocks[i].contains("error")) << blocks[i].dump();
    }
    EXPECT_EQ(blocks[0]["sample_rate"], 8000);
    // The tolerance of 0.02 s is 160 samples at this rate.
    EXPECT_NEAR(blocks[0]["duration"].get<double>(), 0.5, 0.02);
    // Blocks 2 and 3, counted from 0, are the TGA and the BMP of the 50x40 picture.
    EXPECT_EQ(blocks[2]["width"], 50);
    EXPECT_EQ(blocks[3]["height"], 40);
}

} // namespace
} // namespace korvex::test
