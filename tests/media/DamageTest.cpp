/*
 * Gives cut, bit-flipped and absurdly sized media to the probe and the decoders and expects a
 * described error or an orderly end. Fixtures() supplies intact files, the first two tests damage
 * copies of them, and DecodeAll() runs what remains through both decoders. A cut has to be
 * reported by the probe, while flipped bits may leave a file that still decodes. The later tests
 * change chosen header fields or cut at a chosen byte, and check the kind or the text of the
 * refusal.
 */
#include "MediaFixture.h"
#include "MediaWriters.h"
#include "SmackerWriter.h"

#include "media/AvError.h"
#include "media/decode/Palette.h"
#include "media/decode/SoundDecoder.h"
#include "media/decode/VideoDecoder.h"
#include "media/identify/MediaIdentity.h"
#include "media/identify/MediaProbe.h"

#include <gtest/gtest.h>

#include <random>

extern "C" {
#include <libavutil/error.h>
}

namespace korvex::test {
namespace {

using media::MediaFacts;
using media::MediaOutcome;

struct Fixture {
    std::string what;
    std::string bytes;
};

// Five fixtures are built in memory and are there on every machine; five more need FFmpeg. Those
// come last, so the random flips drawn for the first five are the same with or without it.
std::vector<Fixture> Fixtures() {
    std::array<uint8_t, 768> palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = static_cast<uint8_t>(i * 11);
    }
    std::vector<uint8_t> indices(30 * 20);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        indices[i] = static_cast<uint8_t>(i * 7 / 3);
    }
    std::vector<int16_t> samples(6000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(i * 977);
    }
    std::vector<Fixture> fixtures = {
        {"Smacker", SmackerWriter::Write(SmackerWriter::Sample(32, 32, 10, 11025))},
        {"PCX", MediaWriters::Pcx(30, 20, indices, palette)},
        {"WAV", MediaWriters::Wav(11025, 2, samples)},
        {"RIFF palette", MediaWriters::RiffPalette(palette)},
        {"JASC palette", MediaWriters::JascPalette(palette)},
    };
    if (Ffmpeg::Available()) {
        // The folder goes away at the end of this block, but the fixtures hold the bytes
        // themselves and not paths.
        TempDir folder;
        const std::string picture = "-f lavfi -i testsrc=size=40x30:rate=1 -frames:v 1 -f image2";
        const std::string sound = "-f lavfi -i sine=frequency=300:duration=0.5:sample_rate=11025";
        fixtures.push_back({"TGA", Ffmpeg::Make(folder, picture + " -c:v targa", "a.tga")});
        fixtures.push_back({"BMP", Ffmpeg::Make(folder, picture + " -c:v bmp", "a.bmp")});
        fixtures.push_back({"PNG", Ffmpeg::Make(folder, picture + " -c:v png", "a.png")});
        fixtures.push_back(
            {"Westwood AUD", Ffmpeg::Make(folder, sound + " -c:a adpcm_ima_ws -f wsaud", "a.aud")});
        fixtures.push_back({"VOC", Ffmpeg::Make(folder, sound + " -c:a pcm_u8 -f voc", "a.voc")});
    }
    return fixtures;
}

// Every decoder of the block run to its end: an outcome each time, the
// frames of the size they claim.
void DecodeAll(const media::BlockBytes& bytes) {
    // Both decoders are tried on every block, and one that does not open is passed over, so
    // pictures, sounds and palettes can share this function.
    const media::MediaIdentity identity = media::MediaIdentity::Of(bytes, "block.bin");
    std::unique_ptr<media::VideoDecoder> video;
    if (media::VideoDecoder::Open(bytes, identity.Format, video).IsDone()) {
        // The limit keeps a damaged frame count from making the loop long. The Smacker fixture has
        // 10 frames, so an intact one reaches its end well before.
        for (int i = 0; i < 100; ++i) {
            media::VideoFrame frame;
            const MediaOutcome next = video->Next(frame);
            if (!next.IsDone()) {
                EXPECT_TRUE(next.IsEnd() || !next.Description.empty());
                break;
            }
            const std::size_t each =
                frame.PixelLayout == media::VideoFrame::Layout::Indexed8 ? 1 : 4;
            // A failed ASSERT leaves only this function, so the sound is then not tried, but the
            // calling test goes on with its next block.
            ASSERT_EQ(frame.Pixels.size(),
                      static_cast<std::size_t>(frame.Width) * frame.Height * each);
        }
        // Seeking back after the end or after an error only has to return; its result does not
        // matter here.
        video->SeekFrame(0);
    }
    std::unique_ptr<media::SoundDecoder> sound;
    if (media::SoundDecoder::Open(bytes, identity.Format, 0, sound).IsDone()) {
        media::SoundChunk all;
        const MediaOutcome read = sound->ReadAll(all);
        EXPECT_TRUE(read.IsDone() || !read.Description.empty());
        // Even a read that failed part of the way may hand over only whole sample frames, one
        // sample for each channel.
        EXPECT_EQ(all.Samples.size() % static_cast<std::size_t>(all.Channels), 0u);
    }
}

TEST(DamagedMedia, EveryCutAtATenthGivesAnError) {
    for (const Fixture& fixture : Fixtures()) {
        SCOPED_TRACE(fixture.what);
        ASSERT_FALSE(fixture.bytes.empty());
        {
            // The intact file is probed first, because an error it already had would make the cuts
            // below prove nothing.
            const auto whole = EmbeddedBlock::Of(fixture.bytes);
            const MediaFacts facts = media::MediaProbe::Of(whole->bytes, "block.bin");
            ASSERT_FALSE(facts.Error.has_value()) << *facts.Error;
        }
        for (int tenth = 1; tenth <= 9; ++tenth) {
            SCOPED_TRACE(tenth * 10);
            // Multiplying before dividing rounds only once: 101 bytes at the third tenth are 303 /
            // 10 = 30 bytes.
            const auto block =
                EmbeddedBlock::Of(fixture.bytes.substr(0, fixture.bytes.size() * tenth / 10));
            const MediaFacts facts = media::MediaProbe::Of(block->bytes, "block.bin");
            EXPECT_TRUE(facts.Error.has_value() && !facts.Error->empty())
                << media::MediaType::FormatName(facts.Format);
            DecodeAll(block->bytes);
        }
    }
}

TEST(DamagedMedia, FlippedBitsNeverCrash) {
    // The fixed seed repeats the same flips for the same fixtures, so a failure can be reproduced.
    std::mt19937 random(2027);
    for (const Fixture& fixture : Fixtures()) {
        SCOPED_TRACE(fixture.what);
        for (int round = 0; round < 25; ++round) {
            std::string bytes = fixture.bytes;
            const int flips = 1 + static_cast<int>(random() % 8);
            for (int i = 0; i < flips; ++i) {
                // One bit of one byte is turned over. Two flips can hit the same bit and cancel
                // out, so a round may change less than its count suggests.
                bytes[random() % bytes.size()] ^= static_cast<char>(1 << (random() % 8));
            }
            const auto block = EmbeddedBlock::Of(bytes);
            const MediaFacts facts = media::MediaProbe::Of(block->bytes, "block.bin");
            // A flip in pixels or samples can leave a valid file, so a missing error is accepted,
            // but an empty message is not.
            if (facts.Error) {
                EXPECT_FALSE(facts.Error->empty());
            }
            DecodeAll(block->bytes);
        }
    }
}

// Gives the lowest byte first, as the WAV and Smacker headers store numbers: 1000000 is 0x0F4240
// and becomes 40 42 0F 00.
std::string Le32(uint32_t v) {
    std::string out;
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    return out;
}

TEST(DamagedMedia, AbsurdSizesAreRefusedBeforeDecoding) {
    std::vector<int16_t> samples(100, 5);
    std::string wav = MediaWriters::Wav(8000, 1, samples);
    wav.replace(40, 4, Le32(0x7FFFFFF0)); // the data chunk's size
    std::string frames = SmackerWriter::Write(SmackerWriter::Sample(16, 16, 2, 0));
    // The frame count follows the signature, width and height, four bytes each, and so starts at
    // 12.
    frames.replace(12, 4, Le32(1000000));
    std::string pixels = SmackerWriter::Write(SmackerWriter::Sample(16, 16, 2, 0));
    // Width and height lie side by side at 4 and 8, so one replacement sets both. The product is
    // 81 million pixels, above the limit, although the file itself stays tiny.
    pixels.replace(4, 8, Le32(9000) + Le32(9000));
    const struct {
        const char* what;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"a WAV's data size", wav, "The sound claims "},
        {"a Smacker frame count", frames, "The video claims 1000000 frames, more than its "},
        {"a Smacker frame size", pixels,
         "The picture is 9000 x 9000 pixels, more than 64 megapixels."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto block = EmbeddedBlock::Of(c.bytes);
        const MediaFacts facts = media::MediaProbe::Of(block->bytes, "block.bin");
        ASSERT_TRUE(facts.Error.has_value());
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix and leaves the figures behind it open.
        EXPECT_EQ(facts.Error->rfind(c.error, 0), 0u) << *facts.Error;
    }
}

TEST(DamagedMedia, TheDecodersRefuseWhatTheHeaderCannotHoldBeforeFfmpegAllocates) {
    // FFmpeg's Smacker demuxer takes a table of every frame a header counts:
    // a cut header of 13.6 million frames, taken for a video by its name,
    // and a whole header of a million frames are refused before it runs.
    std::string full = SmackerWriter::Write(SmackerWriter::Sample(16, 16, 2, 0));
    full.replace(12, 4, Le32(1000000));
    // The header is 104 bytes long, so 78 cut it short but keep the frame count at bytes 12 to 15,
    // which the next line sets to 13630989.
    std::string cut = full.substr(0, 78);
    cut.replace(12, 4, Le32(0xCFFE0D));
    const struct {
        const char* what;
        std::string bytes;
        MediaOutcome::Kind kind;
        const char* description;
    } cases[] = {
        {"a cut header", cut, MediaOutcome::Kind::Damaged, "The Smacker header is cut short."},
        {"a frame count", full, MediaOutcome::Kind::Limit,
         "The video claims 1000000 frames, more than its "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto block = EmbeddedBlock::Of(c.bytes, "intro.smk");
        std::unique_ptr<media::VideoDecoder> video;
        // The format is passed in directly instead of being identified, so the refusal has to come
        // from the decoder's own check.
        const MediaOutcome opened =
            media::VideoDecoder::Open(block->bytes, media::MediaFormat::Smacker, video);
        EXPECT_EQ(opened.Failure, c.kind);
        EXPECT_EQ(opened.Description.rfind(c.description, 0), 0u) << opened.Description;
        std::unique_ptr<media::SoundDecoder> sound;
        // The video was written without sound, yet the same kind of failure is expected, so the
        // header check has to come before any search for a track.
        EXPECT_EQ(
            media::SoundDecoder::Open(block->bytes, media::MediaFormat::Smacker, 0, sound).Failure,
            c.kind);
    }
}

TEST(DamagedMedia, TheDecodersOwnMessageIsGivenAsItIs) {
    // A WAV of 16-bit stereo cut inside a sample frame: the PCM decoder's
    // own failure comes through unchanged.
    const std::string wav = MediaWriters::Wav(8000, 2, std::vector<int16_t>(4000, 7));
    // The WAV has 44 + 8000 = 8044 bytes, and 4023 of them are kept. That leaves 3979 bytes of
    // samples: 994 whole frames of 4 bytes and 3 bytes of another. The header is intact, so
    // opening succeeds and only reading fails.
    const auto block = EmbeddedBlock::Of(wav.substr(0, wav.size() / 2 + 1));
    std::unique_ptr<media::SoundDecoder> decoder;
    ASSERT_TRUE(
        media::SoundDecoder::Open(block->bytes, media::MediaFormat::Wav, 0, decoder).IsDone());
    media::SoundChunk all;
    const MediaOutcome read = decoder->ReadAll(all);
    EXPECT_EQ(read.Failure, MediaOutcome::Kind::Decoder);
    EXPECT_EQ(read.Description, media::AvError::Text(AVERROR_INVALIDDATA));
}

} // namespace
} // namespace korvex::test
