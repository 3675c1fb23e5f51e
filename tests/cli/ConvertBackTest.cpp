#include "CliProcess.h"

#include "ArchiveBuilder.h"
#include "MediaWriters.h"
#include "SmackerWriter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <unistd.h>

namespace korvex::test {
namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Output(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {};
    }
    std::string out;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, got);
    }
    ::pclose(pipe);
    return out;
}

bool HaveFfmpeg() {
    return Output("command -v ffmpeg") != "" && Output("command -v ffprobe") != "";
}

// ffmpeg's own decoding of a file, the model the converted blocks are held
// to: the first picture as red, green, blue bytes, or all of the sound as
// 16-bit samples.
std::string Rgb24(const std::string& path) {
    return Output("ffmpeg -nostdin -v error -i '" + path +
                  "' -frames:v 1 -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
}

std::vector<int16_t> Samples(const std::string& path) {
    const std::string bytes =
        Output("ffmpeg -nostdin -v error -i '" + path + "' -map 0:a:0 -f s16le - 2>/dev/null");
    std::vector<int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                          static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    }
    return samples;
}

// What ffprobe tells of a file's first stream: "codec,pixel format" or
// "codec,rate,channels".
std::string Stream(const std::string& path) {
    std::string out = Output("ffprobe -v error -select_streams 0 -show_entries "
                             "stream=codec_name,pix_fmt,sample_rate,channels -of csv=p=0 '" +
                             path + "' 2>&1");
    while (!out.empty() && (out.back() == '\n' || out.back() == ',')) {
        out.pop_back();
    }
    return out;
}

std::set<std::string> Listing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class ConvertBack : public ::testing::Test {
protected:
    // An archive of the blocks named in names with their data, each block's
    // data at an odd offset, between blocks of noise.
    void MakeArchive(const std::vector<std::pair<std::string, std::string>>& blocks) {
        std::vector<ArchiveBuilder::Block> all;
        for (const auto& [name, data] : blocks) {
            ArchiveBuilder::Block block;
            block.name = name;
            block.data = data;
            all.push_back(block);
        }
        // Every header's length is chosen so its data starts at an odd offset
        // (a length changes the offsets of the blocks after it, never before).
        for (std::size_t i = 0; i < all.size(); ++i) {
            ArchiveBuilder builder;
            for (const ArchiveBuilder::Block& block : all) {
                builder.Add(block);
            }
            ArchiveBuilder::Layout layout;
            builder.Build(&layout);
            if (layout.dataStarts[i] % 2 == 0) {
                all[i].headerLength = 61;
            }
        }
        ArchiveBuilder builder;
        for (const ArchiveBuilder::Block& block : all) {
            builder.Add(block);
        }
        ArchiveBuilder::Layout layout;
        builder.Build(&layout);
        for (const int64_t start : layout.dataStarts) {
            ASSERT_EQ(start % 2, 1);
        }
        ASSERT_TRUE(builder.WriteTo(archive));
    }

    // The data of block of an archive, as korvex-cli cat gives it.
    std::string Block(const std::string& path, int block) {
        const CliProcess::Result result = Cli({"cat", path, std::to_string(block)});
        EXPECT_EQ(result.status, 0) << result.err;
        return result.out;
    }

    // Block's data written to a file of its own, for ffmpeg.
    std::string BlockFile(const std::string& path, int block, const std::string& name) {
        const std::string file = folder.File(name);
        Write(file, Block(path, block));
        return file;
    }

    // extract --convert of block into out, returning the converted file.
    std::string Extract(int block, const std::string& converted) {
        const std::string out = folder.File("out/" + std::to_string(block));
        const CliProcess::Result result =
            Cli({"extract", archive, std::to_string(block), "--convert", "-o", out});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(Listing(out), std::set<std::string>{converted});
        return out + "/" + converted;
    }

    // The file called name in the test's folder that ffmpeg makes with
    // arguments (run in that folder), and its bytes.
    std::string Ffmpeg(const std::string& arguments, const std::string& name) {
        const std::string path = folder.File(name);
        Output("cd '" + folder.Path() + "' && ffmpeg -nostdin -v error -y " + arguments + " '" +
               path + "' 2>&1");
        return Read(path);
    }

    // A replacement that must be refused: exit 1, the message, no new
    // archive.
    void ExpectRefused(const std::string& conversion, const std::vector<std::string>& messages) {
        const CliProcess::Result result =
            Cli({"replace", archive, "--convert", conversion, "-o", fresh});
        EXPECT_EQ(result.status, 1) << result.err;
        for (const std::string& message : messages) {
            EXPECT_NE(result.err.find(message), std::string::npos) << message << "\n" << result.err;
        }
        EXPECT_FALSE(fs::exists(fresh));
        EXPECT_EQ(Listing(folder.Path()), before) << "nothing is written";
    }

    TempDir folder;
    std::string archive = folder.File("game.cfs");
    std::string fresh = folder.File("new.cfs");
    std::set<std::string> before;
};

const std::string TestPicture = "-f lavfi -i testsrc=size=40x30:rate=1 -frames:v 1";

// Every picture format and pixel format: taken out as PNG and put back, the
// block is again of its format and pixel format, and ffmpeg decodes it to
// the same pixels (the PNG holds only the picture's own colours).
TEST_F(ConvertBack, PicturesGoBackInTheirFormatWithTheirPixels) {
    if (!HaveFfmpeg()) {
        GTEST_SKIP() << "ffmpeg is missing: no pictures to make";
    }
    const struct {
        const char* what;
        const char* arguments;
        const char* file;
    } cases[] = {
        {"PCX, paletted", "-c:v pcx -pix_fmt pal8", "a.pcx"},
        {"PCX, 24-bit", "-c:v pcx -pix_fmt rgb24", "b.pcx"},
        {"BMP, paletted", "-c:v bmp -pix_fmt pal8", "c.bmp"},
        {"BMP, 24-bit", "-c:v bmp -pix_fmt bgr24", "d.bmp"},
        {"BMP, 16-bit", "-c:v bmp -pix_fmt rgb555le", "e.bmp"},
        {"TGA, paletted, run-length", "-c:v targa -pix_fmt pal8", "f.tga"},
        {"TGA, 32-bit, uncoded", "-c:v targa -rle 0 -pix_fmt bgra", "g.tga"},
        {"TGA, grey", "-c:v targa -pix_fmt gray", "h.tga"},
        {"PNG, RGB", "-c:v png -pix_fmt rgb24", "i.png"},
        {"PNG, paletted", "-c:v png -pix_fmt pal8", "j.png"},
        {"PNG, transparent", "-vf format=rgba,colorchannelmixer=aa=0.5 -c:v png -pix_fmt rgba",
         "k.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string original = Ffmpeg(TestPicture + " " + c.arguments + " -f image2", c.file);
        ASSERT_FALSE(original.empty());
        MakeArchive({{"noise.bin", std::string(37, '\x5A')},
                     {c.file, original},
                     {"tail.bin", std::string(53, '\x33')}});
        const std::string png = Extract(2, fs::path(c.file).replace_extension(".png").string());
        ASSERT_TRUE(fs::exists(png));
        const CliProcess::Result result =
            Cli({"replace", archive, "--convert", "2=" + png, "-o", fresh, "--overwrite"});
        ASSERT_EQ(result.status, 0) << result.err;
        const std::string block = BlockFile(fresh, 2, std::string("new-") + c.file);
        EXPECT_EQ(Stream(block), Stream(folder.File(c.file))) << "the same codec and pixels";
        const std::string pixels = Rgb24(block);
        EXPECT_EQ(pixels.size(), 40u * 30 * 3);
        EXPECT_TRUE(pixels == Rgb24(folder.File(c.file))) << "the same picture";
        // TGA keeps its coding: image type 9 (run-length, paletted), 2 or 3.
        if (c.file[1] == '.' && std::string(c.file).ends_with(".tga")) {
            EXPECT_EQ(Read(block).substr(0, 3), original.substr(0, 3));
        }
        EXPECT_EQ(Block(fresh, 1), std::string(37, '\x5A'));
        EXPECT_EQ(Block(fresh, 3), std::string(53, '\x33'));
        fs::remove_all(folder.File("out"));
    }
}

// A JPEG goes back as a JPEG of its pixel format, close to the picture put
// in: JPEG keeps no pixel exactly.
TEST_F(ConvertBack, AJpegGoesBackCloseToThePicture) {
    if (!HaveFfmpeg()) {
        GTEST_SKIP() << "ffmpeg is missing: no pictures to make";
    }
    const std::string original =
        Ffmpeg("-f lavfi -i testsrc=size=64x48:rate=1 -frames:v 1 -c:v mjpeg -pix_fmt yuvj420p "
               "-q:v 2 -f image2",
               "a.jpg");
    ASSERT_FALSE(original.empty());
    MakeArchive({{"noise.bin", "x"}, {"photo.jpg", original}});
    const std::string png = Extract(2, "photo.png");
    const CliProcess::Result result =
        Cli({"replace", archive, "--convert", "2=" + png, "-o", fresh});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string block = BlockFile(fresh, 2, "new.jpg");
    EXPECT_EQ(Stream(block), Stream(folder.File("a.jpg")));
    const std::string now = Rgb24(block);
    const std::string was = Rgb24(png);
    ASSERT_EQ(now.size(), 64u * 48 * 3);
    ASSERT_EQ(was.size(), now.size());
    double squares = 0;
    for (std::size_t i = 0; i < now.size(); ++i) {
        const double d = static_cast<unsigned char>(now[i]) - static_cast<unsigned char>(was[i]);
        squares += d * d;
    }
    const double psnr = 10 * std::log10(255.0 * 255.0 / (squares / now.size() + 1e-9));
    // ffmpeg's default bit rate gives 32 dB here, a quantiser of 2 over 34.
    EXPECT_GT(psnr, 33.0) << "dB";
}

// An RGB picture of colours the palette does not hold: the palette stays as
// it was, and every pixel becomes an entry at the least distance from its
// colour (computed here by trying all 256).
TEST_F(ConvertBack, APalettedPictureKeepsItsPaletteAndTakesTheNearestEntries) {
    if (!HaveFfmpeg()) {
        GTEST_SKIP() << "ffmpeg is missing: no pictures to make";
    }
    std::array<uint8_t, 768> colours{};
    for (int i = 0; i < 256; ++i) {
        // A coarse cube: few colours of the picture are in it.
        colours[3 * i] = static_cast<uint8_t>((i & 7) * 36);
        colours[3 * i + 1] = static_cast<uint8_t>(((i >> 3) & 7) * 36);
        colours[3 * i + 2] = static_cast<uint8_t>((i >> 6) * 85);
    }
    std::vector<uint8_t> indices(40 * 30, 0);
    const std::string pcx = MediaWriters::Pcx(40, 30, indices, colours);
    MakeArchive({{"noise.bin", "x"}, {"sprite.pcx", pcx}});
    Ffmpeg("-f lavfi -i testsrc2=size=40x30:rate=1 -frames:v 1 -pix_fmt rgb24", "edit.png");
    const CliProcess::Result result = Cli(
        {"replace", archive, "--convert", "sprite.pcx=" + folder.File("edit.png"), "-o", fresh});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string block = Block(fresh, 2);
    ASSERT_GT(block.size(), 769u);
    EXPECT_EQ(block.substr(block.size() - 769), pcx.substr(pcx.size() - 769))
        << "the palette is unchanged";
    Write(folder.File("new.pcx"), block);
    const std::string got = Rgb24(folder.File("new.pcx"));
    const std::string wanted = Rgb24(folder.File("edit.png"));
    ASSERT_EQ(got.size(), wanted.size());
    ASSERT_EQ(got.size(), 40u * 30 * 3);
    int wrong = 0;
    for (std::size_t p = 0; p < got.size(); p += 3) {
        const auto distance = [&](const std::string& pixels, const uint8_t* entry) {
            int sum = 0;
            for (int k = 0; k < 3; ++k) {
                const int d = static_cast<unsigned char>(pixels[p + k]) - entry[k];
                sum += d * d;
            }
            return sum;
        };
        int best = 1 << 30;
        for (int i = 0; i < 256; ++i) {
            best = std::min(best, distance(wanted, &colours[3 * i]));
        }
        const auto* taken = reinterpret_cast<const uint8_t*>(got.data() + p);
        wrong += distance(wanted, taken) != best ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0) << "pixels not on their nearest entry";
}

// A palette that holds its colours several times: the paletted PNG that
// extract --convert writes goes back to the very indices, not merely to
// their colours.
TEST_F(ConvertBack, APicturesOwnIndicesStayWhereItsPaletteRepeatsColours) {
    if (!HaveFfmpeg()) {
        GTEST_SKIP() << "ffmpeg is missing: nothing decodes the indices";
    }
    std::array<uint8_t, 768> colours{};
    for (std::size_t i = 0; i < 768; ++i) {
        colours[i] = static_cast<uint8_t>((i / 3) % 4 * 60); // four greys, each 64 times
    }
    std::vector<uint8_t> indices(40 * 30);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        indices[i] = static_cast<uint8_t>((i * 7) % 256);
    }
    MakeArchive({{"noise.bin", "x"}, {"grey.pcx", MediaWriters::Pcx(40, 30, indices, colours)}});
    const std::string png = Extract(2, "grey.png");
    const CliProcess::Result result =
        Cli({"replace", archive, "--convert", "2=" + png, "-o", fresh});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string block = BlockFile(fresh, 2, "new.pcx");
    // ffmpeg's pal8 is the indices, a byte a pixel, then the palette.
    const std::string decoded = Output("ffmpeg -nostdin -v error -i '" + block +
                                       "' -f rawvideo -pix_fmt pal8 - 2>/dev/null");
    ASSERT_GE(decoded.size(), indices.size());
    EXPECT_TRUE(decoded.substr(0, indices.size()) == std::string(indices.begin(), indices.end()));
}

TEST_F(ConvertBack, APictureOfAnotherSizeIsRefusedWithBothSizes) {
    if (!HaveFfmpeg()) {
        GTEST_SKIP() << "ffmpeg is missing: no pictures to make";
    }
    const std::string original = Ffmpeg(TestPicture + " -c:v pcx -pix_fmt pal8", "a.pcx");
    MakeArchive({{"noise.bin", "x"}, {"a.pcx", original}});
    Ffmpeg("-f lavfi -i testsrc=size=41x30:rate=1 -frames:v 1", "wide.png");
    Write(folder.File("pic.wav"), MediaWriters::Wav(8000, 1, std::vector<int16_t>(100, 5)));
    before = Listing(folder.Path());
    ExpectRefused("2=" + folder.File("wide.png"), {"41 x 30", "40 x 30", "block 2 (a.pcx)"});
    ExpectRefused("2=" + folder.File("pic.wav"), {"not a PNG"});
}

// Palettes of every form from the 16 x 16 PNG of another palette: each keeps
// its form (6-bit values as v >> 2, the fourth bytes, the RIFF chunks, the
// JASC header), and put back from its own PNG each is the same bytes.
TEST_F(ConvertBack, PalettesGoBackInTheirOwnForm) {
    std::array<uint8_t, 768> first{};
    std::array<uint8_t, 768> second{};
    for (std::size_t i = 0; i < 768; ++i) {
        first[i] = static_cast<uint8_t>((i * 4) & 0xFC);       // 6-bit exact
        second[i] = static_cast<uint8_t>(255 - (i * 7) % 256); // full 8-bit
    }
    std::string rgba = MediaWriters::RgbaPalette(first);
    for (std::size_t i = 3; i < rgba.size(); i += 4) {
        rgba[i] = '\x7F'; // a flag byte that must stay
    }
    const struct {
        const char* what;
        std::string block;
        std::string wanted; // from the second palette's PNG
    } cases[] = {
        {"VGA", MediaWriters::VgaPalette(first), MediaWriters::VgaPalette(second)},
        {"8-bit", MediaWriters::VgaPalette(first).replace(0, 1, "\x40"), ""},
        {"four bytes", rgba, ""},
        {"RIFF", MediaWriters::RiffPalette(first), MediaWriters::RiffPalette(second)},
        {"JASC", MediaWriters::JascPalette(first), MediaWriters::JascPalette(second)},
    };
    std::string eightBit(768, '\0');
    for (std::size_t i = 0; i < 768; ++i) {
        eightBit[i] = static_cast<char>(second[i]);
    }
    std::string rgbaWanted = MediaWriters::RgbaPalette(second);
    for (std::size_t i = 3; i < rgbaWanted.size(); i += 4) {
        rgbaWanted[i] = '\x7F';
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string wanted = std::string(c.what) == "8-bit"        ? eightBit
                                   : std::string(c.what) == "four bytes" ? rgbaWanted
                                                                         : c.wanted;
        MakeArchive(
            {{"noise.bin", "x"}, {"game.pal", c.block}, {"other.pal", std::string(eightBit)}});
        const std::string own = Extract(2, "game.png");
        const std::string other = Extract(3, "other.png");
        CliProcess::Result result =
            Cli({"replace", archive, "--convert", "2=" + own, "-o", fresh, "--overwrite"});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(Block(fresh, 2), c.block) << "its own PNG gives its bytes";
        result = Cli({"replace", archive, "--convert", "2=" + other, "-o", fresh, "--overwrite"});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(Block(fresh, 2), wanted);
        fs::remove_all(folder.File("out"));
    }
}

// A triangle wave that IMA ADPCM follows with small steps, different on
// each channel.
std::vector<int16_t> Tone(int frames, int channels) {
    std::vector<int16_t> samples(static_cast<std::size_t>(frames) * channels);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const int phase = static_cast<int>((i * 37 + 6000) % 24000); // from 0
        samples[i] = static_cast<int16_t>(phase < 12000 ? phase - 6000 : 18000 - phase);
    }
    return samples;
}

int LargestDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    int largest = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        largest = std::max(largest, std::abs(a[i] - b[i]));
    }
    return largest;
}

// Sounds of every container and codec: out as WAV and back, the block is
// again of its codec, rate and channels, and ffmpeg decodes it to the same
// samples (PCM) or to samples within the codec's error (IMA ADPCM). A new
// sound put in decodes to itself within the error of the block's codec.
TEST_F(ConvertBack, SoundsGoBackInTheirContainerAndCodec) {
    if (!HaveFfmpeg()) {
        GTEST_SKIP() << "ffmpeg is missing: no sounds to make";
    }
    // 8000 Hz is a rate VOC's time constant holds exactly.
    Write(folder.File("tone.wav"), MediaWriters::Wav(8000, 1, Tone(5000, 1)));
    Write(folder.File("tone2.wav"), MediaWriters::Wav(22050, 2, Tone(5000, 2)));
    const struct {
        const char* what;
        const char* arguments;
        const char* file;
        bool lossless;
        int error; // the codec's error: the largest difference of a sample put in
    } cases[] = {
        {"WAV, 16-bit", "-i tone2.wav -c:a pcm_s16le", "a.wav", true, 0},
        {"WAV, 8-bit", "-i tone.wav -c:a pcm_u8", "b.wav", true, 255},
        {"WAV, IMA ADPCM", "-i tone.wav -c:a adpcm_ima_wav", "c.wav", false, 1024},
        {"VOC, 8-bit", "-i tone.wav -c:a pcm_u8 -f voc", "d.voc", true, 255},
        {"AUD, IMA ADPCM", "-i tone.wav -c:a adpcm_ima_ws -f wsaud", "e.aud", false, 1024},
        {"AUD, stereo", "-i tone2.wav -c:a adpcm_ima_ws -f wsaud", "f.aud", false, 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string original = Ffmpeg(c.arguments, c.file);
        ASSERT_FALSE(original.empty());
        MakeArchive({{"noise.bin", "x"}, {c.file, original}, {"tail.bin", "yz"}});
        const std::string wav = Extract(2, fs::path(c.file).replace_extension(".wav").string());
        CliProcess::Result result =
            Cli({"replace", archive, "--convert", "2=" + wav, "-o", fresh, "--overwrite"});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err.find("resampled"), std::string::npos) << result.err;
        std::string block = BlockFile(fresh, 2, std::string("new-") + c.file);
        EXPECT_EQ(Stream(block), Stream(folder.File(c.file))) << "the same codec, rate, channels";
        const std::vector<int16_t> was = Samples(folder.File(c.file));
        std::vector<int16_t> now = Samples(block);
        ASSERT_FALSE(was.empty());
        ASSERT_EQ(now.size(), was.size());
        EXPECT_LE(LargestDifference(was, now), c.lossless ? 0 : c.error);
        EXPECT_EQ(Block(fresh, 3), "yz");

        // The sound the block was made from, put in anew.
        const std::string source = std::string(c.arguments).substr(3, 9);
        const std::string tone = folder.File(source.substr(0, source.find(' ')));
        result = Cli({"replace", archive, "--convert", "2=" + tone, "-o", fresh, "--overwrite"});
        ASSERT_EQ(result.status, 0) << result.err;
        block = BlockFile(fresh, 2, std::string("tone-") + c.file);
        EXPECT_EQ(Stream(block), Stream(folder.File(c.file)));
        now = Samples(block);
        const std::vector<int16_t> put = Samples(tone);
        // A WAV's ADPCM ends on a whole block, filled with silence.
        ASSERT_GE(now.size(), put.size());
        EXPECT_LT(now.size() - put.size(), c.lossless ? 1u : 4096u);
        now.resize(put.size());
        EXPECT_LE(LargestDifference(put, now), c.error);
        // No worse than ffmpeg's own encoding of that sound.
        EXPECT_LE(LargestDifference(put, now),
                  LargestDifference(put, Samples(folder.File(c.file))) + 8);
        fs::remove_all(folder.File("out"));
    }
}

// Sound of another rate and channel count is resampled to the block's, and
// told so.
TEST_F(ConvertBack, SoundOfAnotherRateIsResampledAndTold) {
    if (!HaveFfmpeg()) {
        GTEST_SKIP() << "ffmpeg is missing: no sounds to decode";
    }
    MakeArchive({{"noise.bin", "x"}, {"speech.wav", MediaWriters::Wav(11025, 1, Tone(4410, 1))}});
    Write(folder.File("loud.wav"), MediaWriters::Wav(22050, 2, Tone(8820, 2)));
    const CliProcess::Result result =
        Cli({"replace", archive, "--convert", "2=" + folder.File("loud.wav"), "-o", fresh});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("korvex-cli: \"" + folder.File("loud.wav") +
                              "\" is 22050 Hz, 2 channels, block 2 (speech.wav) 11025 Hz, 1 "
                              "channel: resampled"),
              std::string::npos)
        << result.err;
    const std::string block = BlockFile(fresh, 2, "new.wav");
    EXPECT_EQ(Stream(block), "pcm_s16le,11025,1");
    const std::size_t frames = Samples(block).size();
    EXPECT_NEAR(static_cast<double>(frames), 4410.0, 16.0) << "the same length";
}

// What cannot be written (a Smacker video, a GIF, a text) is refused naming
// it, and nothing is written.
TEST_F(ConvertBack, AFormatThatCannotBeWrittenIsRefusedNamingIt) {
    const std::string smacker = SmackerWriter::Write(SmackerWriter::Sample(32, 16, 2, 0));
    MakeArchive({{"intro.smk", smacker},
                 {"logo.gif", std::string("GIF89a\x10\0\x10\0\0\0\0;", 14)},
                 {"readme.txt", "Hello.\r\n"}});
    Write(folder.File("frame.png"), std::string(64, 'p'));
    Write(folder.File("frame.wav"), MediaWriters::Wav(8000, 1, Tone(10, 1)));
    before = Listing(folder.Path());
    ExpectRefused("1=" + folder.File("frame.png"), {"block 1 (intro.smk)", "Smacker"});
    ExpectRefused("intro.smk=" + folder.File("frame.wav"), {"Smacker"});
    ExpectRefused("2=" + folder.File("frame.png"), {"GIF"});
    ExpectRefused("3=" + folder.File("frame.png"), {"no picture, palette or sound"});
}

// A damaged block or a damaged PNG gives the decoder's error, and nothing
// is written.
TEST_F(ConvertBack, ADamagedBlockOrFileIsRefused) {
    if (!HaveFfmpeg()) {
        GTEST_SKIP() << "ffmpeg is missing: no pictures to make";
    }
    const std::string pcx = Ffmpeg(TestPicture + " -c:v pcx -pix_fmt pal8", "a.pcx");
    const std::string png = Ffmpeg(TestPicture + " -c:v png", "a.png");
    ASSERT_GT(png.size(), 100u);
    MakeArchive({{"whole.pcx", pcx}, {"cut.pcx", pcx.substr(0, 140)}});
    Write(folder.File("cut.png"), png.substr(0, png.size() / 2));
    before = Listing(folder.Path());
    ExpectRefused("2=" + folder.File("a.png"), {"into block 2 (cut.pcx): "});
    ExpectRefused("1=" + folder.File("cut.png"), {"into block 1 (whole.pcx): "});
}

// Plain and converted replacements in one run, and the arguments refused.
TEST_F(ConvertBack, PlainAndConvertedReplacementsGoTogether) {
    std::array<uint8_t, 768> colours{};
    for (std::size_t i = 0; i < 768; ++i) {
        colours[i] = static_cast<uint8_t>(i % 64);
    }
    MakeArchive({{"a.pal", MediaWriters::VgaPalette(colours)}, {"b.bin", "old"}});
    const std::string png = Extract(1, "a.png");
    Write(folder.File("b.new"), "new data");
    CliProcess::Result result = Cli(
        {"replace", archive, "2=" + folder.File("b.new"), "--convert", "1=" + png, "-o", fresh});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Block(fresh, 1), MediaWriters::VgaPalette(colours));
    EXPECT_EQ(Block(fresh, 2), "new data");
    fs::remove(fresh);
    before = Listing(folder.Path());
    result = Cli({"replace", archive, "-o", fresh});
    EXPECT_EQ(result.status, 2) << result.err;
    ExpectRefused("1=" + folder.File("missing.png"), {"Cannot read", "missing.png"});
    result = Cli(
        {"replace", archive, "1=" + folder.File("b.new"), "--convert", "1=" + png, "-o", fresh});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("block 1 is given more than once"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(fresh));
}

} // namespace
} // namespace korvex::test
