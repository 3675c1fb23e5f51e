/*
 * Checks that work spread over several threads gives what serial work would: video frames written
 * as numbered PNG files, the encoders behind them, and block conversions made ahead of the writer.
 * Frames go in through Push and come out through Take in the same order, with a bounded number in
 * flight. ConversionsAhead is asked for jobs by rising index and may answer that a job is left to
 * the caller. Results are decoded back to pixels or compared with a direct conversion, and a
 * cancelled run must leave nothing behind.
 */
#include "ArchiveBuilder.h"
#include "MediaFixture.h"
#include "MediaWriters.h"
#include "SmackerWriter.h"

#include "io/output/OutputFolder.h"
#include "media/BlockBytes.h"
#include "media/convert/BlockConverter.h"
#include "media/convert/ConversionsAhead.h"
#include "media/convert/FrameEncoders.h"
#include "media/decode/VideoDecoder.h"
#include "media/identify/MediaIdentity.h"
#include "operations/load/QuietLoad.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace korvex::test {
namespace {

using media::BlockConverter;
using media::FrameEncoders;
using media::MediaOutcome;
using media::VideoFrame;

// The pixels of a PNG file as red, green, blue bytes, through the picture
// decoder; empty when it does not decode.
std::vector<uint8_t> DecodedRgb(const std::string& png, const TempDir& folder) {
    const std::string path = folder.File("decoded.png");
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before it is opened for reading.
    std::ofstream(path, std::ios::binary) << png;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    media::BlockBytes bytes;
    const bool opened =
        descriptor >= 0 &&
        media::BlockBytes::OfDescriptor(descriptor, 0, static_cast<int64_t>(png.size()), bytes)
            .IsDone();
    // The descriptor is closed before any decoding, so bytes has to read without it from here on.
    if (descriptor >= 0) {
        ::close(descriptor);
    }
    std::unique_ptr<media::VideoDecoder> decoder;
    VideoFrame frame;
    // The order matters: the decoder is opened only on valid bytes, and Next is called only once
    // Open has supplied a decoder.
    if (!opened || !media::VideoDecoder::Open(bytes, media::MediaFormat::Png, decoder).IsDone() ||
        !decoder->Next(frame).IsDone()) {
        return {};
    }
    return frame.Rgb24();
}

// Frame k of the video as the writer made it, red, green, blue.
std::vector<uint8_t> ModelRgb(const SmackerWriter::Video& video, std::size_t k) {
    // Built from the writer's own indices and colours without any decoder, so a decoding mistake
    // cannot hide on both sides of a comparison.
    std::vector<uint8_t> rgb;
    for (const uint8_t index : SmackerWriter::Indices(video, k)) {
        const uint32_t colour = SmackerWriter::Colour(video, index);
        // The casts keep the low byte of each shift: 0xFF102030 gives 0x10, 0x20, 0x30.
        rgb.push_back(static_cast<uint8_t>(colour >> 16));
        rgb.push_back(static_cast<uint8_t>(colour >> 8));
        rgb.push_back(static_cast<uint8_t>(colour));
    }
    return rgb;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. A file that
    // cannot be opened gives an empty string.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An indexed frame whose every pixel tells its number, of a size of its own.
VideoFrame NumberedFrame(int number, int width, int height) {
    VideoFrame frame;
    frame.PixelLayout = VideoFrame::Layout::Indexed8;
    frame.Width = width;
    frame.Height = height;
    frame.Pixels.resize(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < frame.Pixels.size(); ++i) {
        // Noise in the big frames, so that they take long to compress.
        frame.Pixels[i] = static_cast<uint8_t>((i * 2654435761u >> 13) + number);
    }
    for (std::size_t c = 0; c < frame.Colours.size(); ++c) {
        // For large c the product passes 24 bits: 255 x 0x010203 is 0x010100FD. The extra bit
        // falls into the alpha, which is already 0xFF, so the colour stays opaque.
        frame.Colours[c] = 0xFF000000u | static_cast<uint32_t>(c * 0x010203u + number * 0x0700u);
    }
    return frame;
}

TEST(FrameEncoding, EveryFrameFileIsTheDecodeOfItsFrameInOrder) {
    const SmackerWriter::Video video = SmackerWriter::Sample(96, 64, 40, 0);
    const std::string smacker = SmackerWriter::Write(video);
    const auto block = EmbeddedBlock::Of(smacker, "intro.smk");
    const media::MediaIdentity identity = media::MediaIdentity::Of(block->bytes, "intro.smk");
    TempDir out;
    OutputFolder folder;
    FileError error;
    ASSERT_TRUE(folder.Open(out.Path(), error));
    // The cast gives the null a callback's type; no callback means that nothing asks this run to
    // stop.
    const MediaOutcome written = BlockConverter::WriteFrames(
        block->bytes, identity, folder, "intro.frames", false, static_cast<bool (*)()>(nullptr));
    ASSERT_TRUE(written.IsDone()) << written.Description;
    const std::string frames = out.File("intro.frames");
    // Exactly one file a frame: a leftover or extra file would fail here even if all 40 pictures
    // were right.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(frames),
                            std::filesystem::directory_iterator()),
              40);
    TempDir scratch;
    for (std::size_t k = 0; k < 40; ++k) {
        char name[32];
        // File names count from 1 and frames from 0, so frame 0 is /000001.png; the slash joins
        // the name to the folder.
        std::snprintf(name, sizeof name, "/%06zu.png", k + 1);
        const std::vector<uint8_t> decoded = DecodedRgb(ReadAll(frames + name), scratch);
        // An undecodable file comes back empty, so this tells a broken PNG from one with wrong
        // pixels.
        ASSERT_FALSE(decoded.empty()) << name;
        // Compared inside EXPECT_TRUE so that a mismatch does not print 96 x 64 x 3 = 18432 bytes.
        EXPECT_TRUE(decoded == ModelRgb(video, k)) << name;
    }
}

// Counts the frames as they are written and stops after a few.
class StopAfter : public Progress {
public:
    explicit StopAfter(int64_t frames) : frames_(frames) {}
    void Begin(int64_t total) override { Total = total; }
    // The call is recorded before the answer is given, so the one that stops the run is in Seen as
    // well: with a limit of 6, done = 6 returns false and is the last entry.
    bool Advance(int64_t done, int64_t) override {
        Seen.push_back(done);
        return done < frames_;
    }
    // Stays at -1 if Begin is never called, which a total of 0 could not show.
    int64_t Total = -1;
    std::vector<int64_t> Seen;

private:
    int64_t frames_;
};

TEST(FrameEncoding, AStopPartWayRemovesTheFramesWrittenAndTheFolder) {
    const std::string smacker = SmackerWriter::Write(SmackerWriter::Sample(96, 64, 40, 11025));
    const auto block = EmbeddedBlock::Of(smacker, "intro.smk");
    const media::MediaIdentity identity = media::MediaIdentity::Of(block->bytes, "intro.smk");
    TempDir out;
    OutputFolder folder;
    FileError error;
    ASSERT_TRUE(folder.Open(out.Path(), error));
    StopAfter progress(6);
    const MediaOutcome written = BlockConverter::WriteFrames(block->bytes, identity, folder,
                                                             "intro.frames", false, progress);
    EXPECT_EQ(written.Failure, MediaOutcome::Kind::Cancelled);
    EXPECT_EQ(progress.Total, 40);
    // Progress must arrive frame by frame and in order, with no call after the refusal, even
    // though further frames may be in the encoders by then.
    EXPECT_EQ(progress.Seen, (std::vector<int64_t>{1, 2, 3, 4, 5, 6}));
    // The frame folder itself has to go too, not just the files in it.
    EXPECT_TRUE(std::filesystem::is_empty(out.Path()));
}

TEST(FrameEncoding, FramesComeBackInOrderWhateverFinishesFirstAndOnlyAFewAreHeld) {
    // Big frames before small ones: with several encoders the small ones
    // are done first.
    const struct {
        int width;
        int height;
    } sizes[] = {{900, 700}, {8, 8}, {12, 4}, {640, 480}, {4, 4}, {16, 16},
                 {700, 500}, {8, 4}, {4, 8},  {32, 2},    {1, 1}, {300, 9}};
    constexpr std::size_t Depth = 4;
    // With a depth of 4 and 12 frames the queue must fill up, so both the refusal and the taking
    // in between are exercised.
    FrameEncoders encoders(4, Depth);
    TempDir scratch;
    std::size_t next = 0;
    std::size_t taken = 0;
    // The count of frames taken so far names the frame expected next, so a result out of order
    // fails on its size or its pixels. The expected frame is made again from its number, and no
    // pushed frame has to be kept.
    const auto takeOne = [&] {
        std::string png;
        MediaOutcome outcome;
        ASSERT_TRUE(encoders.Take(png, outcome));
        ASSERT_TRUE(outcome.IsDone()) << outcome.Description;
        const auto& size = sizes[taken];
        EXPECT_EQ(DecodedRgb(png, scratch),
                  NumberedFrame(static_cast<int>(taken), size.width, size.height).Rgb24())
            << "frame " << taken;
        ++taken;
    };
    // The first four pushes fill the encoders; after that a refusal is answered by taking the
    // oldest frame, and the same frame is built again and offered once more, as next has not
    // moved.
    while (next < std::size(sizes)) {
        VideoFrame frame =
            NumberedFrame(static_cast<int>(next), sizes[next].width, sizes[next].height);
        if (encoders.Push(frame)) {
            ++next;
            EXPECT_LE(encoders.InFlight(), Depth);
            continue;
        }
        // Refused only when full, the frame left whole.
        EXPECT_EQ(encoders.InFlight(), Depth);
        EXPECT_EQ(frame.Pixels.size(),
                  static_cast<std::size_t>(sizes[next].width) * sizes[next].height);
        takeOne();
    }
    // Frames still in flight after the last push are collected here, or the count below would fall
    // short.
    while (encoders.InFlight() > 0) {
        takeOne();
    }
    EXPECT_EQ(taken, std::size(sizes));
    std::string png;
    MediaOutcome outcome;
    // With nothing in flight, Take has to answer false and not wait for a frame that will never
    // come.
    EXPECT_FALSE(encoders.Take(png, outcome));
}

TEST(FrameEncoding, FramesHeldAtOnceFitAFixedBudget) {
    // Small frames: enough for every encoder to have one.
    EXPECT_GE(FrameEncoders::DepthFor(4, 640, 480), 4u);
    // 8192 x 8192 frames: 256 MiB each as RGBA, one at a time.
    EXPECT_EQ(FrameEncoders::DepthFor(8, 8192, 8192), 1u);
    // The argument is an upper bound: at least one thread is promised when 16 are asked for, and
    // no more than 3 when 3 are, whatever the machine has.
    EXPECT_GE(FrameEncoders::ThreadsAvailable(16), 1);
    EXPECT_LE(FrameEncoders::ThreadsAvailable(3), 3);
}

TEST(ConversionsAhead, EachTakenBlockIsItsOwnConversionAndTheRestIsLeftToTheWriter) {
    std::array<uint8_t, 768> palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = static_cast<uint8_t>(i * 3);
    }
    ArchiveBuilder builder;
    std::vector<media::ConversionsAhead::Job> jobs;
    // Pictures that differ, among blocks that are not converted ahead.
    for (int b = 0; b < 30; ++b) {
        // Widths run from 5 to 92 without repeating, so no two pictures are alike and a result
        // handed out for the wrong job is noticed.
        const int width = 5 + b * 3;
        const int height = 3 + b % 7;
        std::vector<uint8_t> indices(static_cast<std::size_t>(width) * height);
        for (std::size_t i = 0; i < indices.size(); ++i) {
            indices[i] = static_cast<uint8_t>(i * 7 + static_cast<std::size_t>(b));
        }
        std::string bytes = MediaWriters::Pcx(width, height, indices, palette);
        std::string name = "p" + std::to_string(b) + ".pcx";
        // Of each ten blocks, number 3 is a sound, 6 a video and 8 a damaged picture; the other
        // seven are whole pictures.
        if (b % 10 == 3) {
            bytes = MediaWriters::Wav(11025, 1, std::vector<int16_t>(200, 5));
            name = "s.wav";
        } else if (b % 10 == 6) {
            bytes = SmackerWriter::Write(SmackerWriter::Sample(16, 8, 2, 0));
            name = "v.smk";
        } else if (b % 10 == 8) {
            // 140 bytes leave the 128-byte header and 12 bytes of data, so it still looks like a
            // picture but cannot be converted.
            bytes = bytes.substr(0, 140); // a damaged picture
        }
        builder.Add(name, bytes);
        // Blocks are numbered from 1 and jobs from 0, so job 0 is block 1.
        jobs.push_back({b + 1, name});
    }
    TempDir folder;
    const std::string path = folder.File("a.cfs");
    ASSERT_TRUE(builder.WriteTo(path));
    BlockTables tables;
    ASSERT_TRUE(QuietLoad(path, tables).IsDone());
    ArchiveFile archive;
    FileError error;
    ASSERT_TRUE(archive.Open(path, error)) << error.Text;

    // Declared after archive and tables, and so destroyed before them when the test ends.
    media::ConversionsAhead ahead(archive, tables, jobs, 4, 6);
    for (std::size_t index = 0; index < jobs.size(); ++index) {
        SCOPED_TRACE(jobs[index].Name + " of block " + std::to_string(jobs[index].Block));
        // Skips indices ending in 4 or 9, which are all whole pictures. The next Take must still
        // return its own job, not the one passed over.
        if (index % 5 == 4) {
            continue; // passed over, as a skipped file is
        }
        media::BlockBytes bytes;
        ASSERT_TRUE(media::BlockBytes::Of(archive, tables, jobs[index].Block, bytes).IsDone());
        const media::MediaIdentity identity = media::MediaIdentity::Of(bytes, jobs[index].Name);
        std::string expected;
        // The same block converted directly is the model for the outcome as well as the bytes, so
        // failures have to match too.
        const MediaOutcome serial = BlockConverter::Convert(bytes, identity, expected);
        MediaOutcome outcome;
        std::string converted;
        const bool made = ahead.Take(index, outcome, converted);
        if (BlockConverter::TargetOf(identity) != BlockConverter::Target::Png) {
            EXPECT_FALSE(made); // the sound and the video are the writer's
            continue;
        }
        ASSERT_TRUE(made);
        EXPECT_EQ(outcome.IsDone(), serial.IsDone()) << outcome.Description;
        EXPECT_EQ(outcome.Failure, serial.Failure);
        EXPECT_TRUE(converted == expected);
        // Without this, a damaged picture that both ways accepted would pass the comparisons
        // above.
        if (index % 10 == 8) {
            EXPECT_TRUE(outcome.IsFailed());
        }
    }
    // Once past, a job is gone.
    MediaOutcome outcome;
    std::string converted;
    // Job 0 was already taken in the loop, so asking again must give false and not a second copy.
    EXPECT_FALSE(ahead.Take(0, outcome, converted));
}

} // namespace
} // namespace korvex::test
