/*
 * Opens the video and sound decoders on blocks embedded in an archive and checks what they give
 * against two references: the data the test writers were fed, and the MD5 sums of ffmpeg's own
 * decoding. A test usually builds the bytes of a media file, wraps them with EmbeddedBlock::Of,
 * opens a decoder on the block's bytes, and pulls frames or samples with Next or ReadAll. Seeking,
 * cancelling, descriptor use and the block's end are tested on the same path, in places together
 * with MediaProbe and MediaIdentity. Checks that need ffmpeg are skipped when it is not available.
 */
#include "Md5.h"
#include "MediaFixture.h"
#include "MediaWriters.h"
#include "SmackerWriter.h"

#include "media/decode/SoundDecoder.h"
#include "media/decode/VideoDecoder.h"
#include "media/identify/MediaIdentity.h"
#include "media/identify/MediaProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <thread>

namespace korvex::test {
namespace {

using media::MediaFormat;
using media::MediaOutcome;
using media::SoundChunk;
using media::SoundDecoder;
using media::VideoDecoder;
using media::VideoFrame;

void WriteFile(const std::string& path, const std::string& bytes) {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file, so ffmpeg can read it as soon as this function returns. Binary mode keeps the media
    // bytes from being changed by newline translation.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Pulls frames until the decoder reports its end. A failed call is recorded as a test failure and
// ends the loop too, so the caller gets the frames before it, and a check of the count after the
// call shows how far decoding came.
std::vector<VideoFrame> AllFrames(VideoDecoder& decoder) {
    std::vector<VideoFrame> frames;
    for (;;) {
        VideoFrame frame;
        const MediaOutcome next = decoder.Next(frame);
        if (next.IsEnd()) {
            return frames;
        }
        // An EXPECT followed by a return, because the ASSERT macros of GoogleTest return without a
        // value and so cannot be used in a function that returns a vector.
        EXPECT_TRUE(next.IsDone()) << next.Description;
        if (!next.IsDone()) {
            return frames;
        }
        frames.push_back(std::move(frame));
    }
}

std::string Md5Of(const std::vector<uint8_t>& bytes) {
    return Md5Hex(bytes.data(), bytes.size());
}

// The same sample film is written under both signatures, and each must decode to identical
// pictures. The writer's indices and colours are compared first, which needs no ffmpeg; the MD5
// sums come after that.
TEST(SmackerDecoding, FramesAreTheWritersAndFfmpegsInBothVersions) {
    for (const char* signature : {"SMK2", "SMK4"}) {
        SCOPED_TRACE(signature);
        SmackerWriter::Video video = SmackerWriter::Sample(40, 24, 7, 11025);
        // The signature has to be set before Write, since the bytes are built from this structure.
        // The pictures stay the same for both versions, so the later calls to Indices and Colour
        // can use the same video.
        video.Signature = signature;
        const std::string bytes = SmackerWriter::Write(video);
        const auto block = EmbeddedBlock::Of(bytes, "intro.smk");

        std::unique_ptr<VideoDecoder> decoder;
        const MediaOutcome opened = VideoDecoder::Open(block->bytes, MediaFormat::Smacker, decoder);
        ASSERT_TRUE(opened.IsDone()) << opened.Description;
        EXPECT_EQ(decoder->Facts().Width, 40);
        EXPECT_EQ(decoder->Facts().Height, 24);
        EXPECT_EQ(decoder->Facts().Frames, 7);
        EXPECT_DOUBLE_EQ(decoder->Facts().FrameRate, 10.0);
        EXPECT_EQ(decoder->Facts().AudioTracks, 1);

        const std::vector<VideoFrame> frames = AllFrames(*decoder);
        ASSERT_EQ(frames.size(), 7u);
        for (std::size_t f = 0; f < frames.size(); ++f) {
            SCOPED_TRACE(f);
            EXPECT_EQ(frames[f].Number, static_cast<int64_t>(f));
            // At 10 frames per second each frame lasts 0.1 s, so frame 6, the last of the seven,
            // is due at 0.6 s. The tolerance only absorbs floating-point rounding.
            EXPECT_NEAR(frames[f].Time, 0.1 * f, 1e-9);
            // An ASSERT, because the checks below read Pixels as one palette index per pixel and
            // look up Colours, which only makes sense in the indexed layout.
            ASSERT_EQ(frames[f].PixelLayout, VideoFrame::Layout::Indexed8);
            EXPECT_EQ(frames[f].Pixels, SmackerWriter::Indices(video, f));
            // Checks the two colours the sample names and both ends of the palette, 0 and 255,
            // where an offset of one entry in the table would show.
            for (const uint8_t index : {video.ColourA, video.ColourB, uint8_t{0}, uint8_t{255}}) {
                EXPECT_EQ(frames[f].Colours[index], SmackerWriter::Colour(video, index));
            }
        }
        if (!Ffmpeg::Available()) {
            GTEST_SKIP() << "ffmpeg is missing: the frames are not compared with its decoding";
        }
        const std::string path = block->folder.File("intro.smk");
        WriteFile(path, bytes);
        // Confirms that ffmpeg sees the streams the writer meant to write, one picture stream of
        // 40 by 24 and one sound stream at 11025 Hz. Without this a wrong sum below could come
        // from a malformed file as well as from the decoder.
        EXPECT_EQ(Ffmpeg::Streams(path), "smackvideo,40,24\npcm_s16le,11025\n");
        const std::vector<std::string> sums = Ffmpeg::FrameMd5s(path);
        ASSERT_EQ(sums.size(), frames.size());
        for (std::size_t f = 0; f < frames.size(); ++f) {
            // The frame is turned from indices into RGB first, so this sum covers the palette
            // together with the pixels.
            EXPECT_EQ(Md5Of(frames[f].Rgb24()), sums[f]) << "frame " << f;
        }
    }
}

// Sound is stored in pieces, one per video frame, and ReadAll has to return them as one run
// without gaps or repeats.
TEST(SmackerDecoding, SoundIsTheWritersAndFfmpegs) {
    const SmackerWriter::Video video = SmackerWriter::Sample(16, 16, 5, 22050);
    const std::string bytes = SmackerWriter::Write(video);
    const auto block = EmbeddedBlock::Of(bytes, "intro.smk");
    std::unique_ptr<SoundDecoder> decoder;
    const MediaOutcome opened = SoundDecoder::Open(block->bytes, MediaFormat::Smacker, 0, decoder);
    ASSERT_TRUE(opened.IsDone()) << opened.Description;
    EXPECT_EQ(decoder->Facts().SampleRate, 22050);
    EXPECT_EQ(decoder->Facts().Channels, 1);
    SoundChunk all;
    ASSERT_TRUE(decoder->ReadAll(all).IsDone());
    std::vector<int16_t> written;
    // Joins the pieces in frame order to get the samples the decoder should give.
    for (const std::vector<int16_t>& frame : video.Sound) {
        written.insert(written.end(), frame.begin(), frame.end());
    }
    EXPECT_EQ(all.Samples, written);
    if (!Ffmpeg::Available()) {
        GTEST_SKIP() << "ffmpeg is missing";
    }
    const std::string path = block->folder.File("intro.smk");
    WriteFile(path, bytes);
    // The sum is taken over bytes, and a sample is an int16_t, hence the factor of 2.
    EXPECT_EQ(Md5Hex(all.Samples.data(), all.Samples.size() * 2), Ffmpeg::SoundMd5(path));
}

TEST(SmackerDecoding, SeekingGivesTheFrameForwardAndBack) {
    const SmackerWriter::Video video = SmackerWriter::Sample(24, 16, 9, 0);
    const auto block = EmbeddedBlock::Of(SmackerWriter::Write(video), "intro.smk");
    std::unique_ptr<VideoDecoder> decoder;
    ASSERT_TRUE(VideoDecoder::Open(block->bytes, MediaFormat::Smacker, decoder).IsDone());
    // The targets cover a jump ahead (5), a step back (2), the same frame again although Next has
    // already moved past it, the last frame (8), the first (0), and a jump ahead from there (3).
    for (const int64_t target : {5, 2, 2, 8, 0, 3}) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(decoder->SeekFrame(target).IsDone());
        VideoFrame frame;
        ASSERT_TRUE(decoder->Next(frame).IsDone());
        EXPECT_EQ(frame.Number, target);
        EXPECT_EQ(frame.Pixels, SmackerWriter::Indices(video, static_cast<std::size_t>(target)));
    }
    // Nine frames have the numbers 0 to 8, so 9 is the first number past the end and -1 the first
    // before the start. Both must be refused as out of range.
    EXPECT_EQ(decoder->SeekFrame(9).Failure, MediaOutcome::Kind::Range);
    EXPECT_EQ(decoder->SeekFrame(-1).Failure, MediaOutcome::Kind::Range);
}

// Cancel is called on a second thread that is joined before the next call. The cancellation is
// therefore certain to have happened by then, and the test does not depend on timing.
TEST(Decoding, CancelFromAnotherThreadStopsTheNextCallAtOnce) {
    // Four seconds of mono sound, of which only one chunk is read before the cancel.
    std::vector<int16_t> samples(44100 * 4);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(i * 13);
    }
    const auto block = EmbeddedBlock::Of(MediaWriters::Wav(44100, 1, samples), "long.wav");
    std::unique_ptr<SoundDecoder> sound;
    ASSERT_TRUE(SoundDecoder::Open(block->bytes, MediaFormat::Wav, 0, sound).IsDone());
    SoundChunk chunk;
    ASSERT_TRUE(sound->Next(chunk).IsDone());
    std::thread([&] { sound->Cancel(); }).join();
    EXPECT_EQ(sound->Next(chunk).Failure, MediaOutcome::Kind::Cancelled);

    const auto video = EmbeddedBlock::Of(SmackerWriter::Write(SmackerWriter::Sample(16, 16, 4, 0)));
    std::unique_ptr<VideoDecoder> frames;
    ASSERT_TRUE(VideoDecoder::Open(video->bytes, MediaFormat::Smacker, frames).IsDone());
    std::thread([&] { frames->Cancel(); }).join();
    VideoFrame frame;
    EXPECT_EQ(frames->Next(frame).Failure, MediaOutcome::Kind::Cancelled);
    // The cancellation stays in force after the Next that reported it: a seek to frame 2, which
    // exists in this film of four, is refused as well.
    EXPECT_EQ(frames->SeekFrame(2).Failure, MediaOutcome::Kind::Cancelled);

    // The probe asks its stop between the chunks of a sound.
    int asked = 0;
    const media::MediaFacts stopped =
        media::MediaProbe::Of(block->bytes, "long.wav", [&asked] { return ++asked == 3; });
    EXPECT_EQ(asked, 3);
    ASSERT_TRUE(stopped.Error.has_value());
    EXPECT_EQ(*stopped.Error, "Cancelled.");
}

// A decoder must hold what it needs by itself, so that the archive and the block's bytes can go
// away while it is in use. Counting open descriptors before and after shows that this access is
// also given up when the decoders are destroyed.
TEST(Decoding, DecodersOutliveTheArchiveAndLeaveNoDescriptorOpen) {
    const SmackerWriter::Video video = SmackerWriter::Sample(16, 16, 3, 8000);
    auto block = EmbeddedBlock::Of(SmackerWriter::Write(video), "intro.smk");
    // Counted after the block is built, so the number includes the two descriptors that the block
    // holds. Both are closed in the scope below, which is why the last check expects two fewer.
    const int before = OpenDescriptorCount();
    {
        std::unique_ptr<VideoDecoder> frames;
        std::unique_ptr<SoundDecoder> sound;
        ASSERT_TRUE(VideoDecoder::Open(block->bytes, MediaFormat::Smacker, frames).IsDone());
        ASSERT_TRUE(SoundDecoder::Open(block->bytes, MediaFormat::Smacker, 0, sound).IsDone());
        // The window closes the archive: the decoders read on.
        block->archive.Close();
        block->bytes = media::BlockBytes();
        ASSERT_TRUE(frames->SeekFrame(2).IsDone());
        VideoFrame frame;
        ASSERT_TRUE(frames->Next(frame).IsDone());
        EXPECT_EQ(frame.Pixels, SmackerWriter::Indices(video, 2));
        SoundChunk all;
        ASSERT_TRUE(sound->ReadAll(all).IsDone());
        // Sound at 8000 Hz under 10 frames per second makes 800 samples for each video frame, so
        // three frames carry 2400.
        EXPECT_EQ(all.Frames(), 3 * 800);
    }
    // The archive's own descriptor and the block's copy are closed, and
    // nothing the decoders opened is left.
    EXPECT_EQ(OpenDescriptorCount(), before - 2);
}

TEST(Decoding, ReadsNothingPastTheBlocksEnd) {
    // The block holds the first part of a WAV; the rest of it lies right
    // behind the block in the archive. Only the samples inside the block
    // come out, and the probe finds the sound cut short.
    std::vector<int16_t> samples(8000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(i);
    }
    const std::string wav = MediaWriters::Wav(8000, 1, samples);
    // The WAV header takes 44 bytes and a mono 16-bit sample 2, so the cut at byte 6044 falls
    // exactly between sample 2999 and sample 3000. The header still declares all 8000.
    const std::size_t cut = 44 + 2 * 3000;
    const std::string rest = wav.substr(cut);
    const auto block = EmbeddedBlock::Of(wav.substr(0, cut), "cut.wav", &rest);
    std::unique_ptr<SoundDecoder> sound;
    ASSERT_TRUE(SoundDecoder::Open(block->bytes, MediaFormat::Wav, 0, sound).IsDone());
    SoundChunk all;
    ASSERT_TRUE(sound->ReadAll(all).IsDone());
    // Each sample holds its own index, so a decoder that read on into the archive would return
    // 3000, 3001 and so on, and the comparison would fail.
    EXPECT_EQ(all.Samples, std::vector<int16_t>(samples.begin(), samples.begin() + 3000));

    const media::MediaFacts facts = media::MediaProbe::Of(block->bytes, "cut.wav");
    ASSERT_TRUE(facts.Error.has_value());
    EXPECT_EQ(*facts.Error, "The sound ends after 3000 samples, short of its declared length.");
}

TEST(Decoding, SoundSeeksToTheSample) {
    // 16000 values in two interleaved channels are 8000 frames, which last one second at 8000 Hz.
    std::vector<int16_t> samples(16000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(i);
    }
    const auto block = EmbeddedBlock::Of(MediaWriters::Wav(8000, 2, samples), "s.wav");
    std::unique_ptr<SoundDecoder> sound;
    ASSERT_TRUE(SoundDecoder::Open(block->bytes, MediaFormat::Wav, 0, sound).IsDone());
    EXPECT_DOUBLE_EQ(sound->Facts().Duration, 1.0);
    ASSERT_TRUE(sound->Seek(0.25).IsDone());
    SoundChunk chunk;
    ASSERT_TRUE(sound->Next(chunk).IsDone());
    // FirstFrame counts frames, not single values: 0.25 s at 8000 Hz is frame 2000. With two
    // channels that frame starts at value 4000, and as each value equals its index, the first
    // sample must be 4000.
    EXPECT_EQ(chunk.FirstFrame, 2000);
    ASSERT_GE(chunk.Samples.size(), 2u);
    EXPECT_EQ(chunk.Samples[0], 4000);
    EXPECT_EQ(sound->Seek(2.0).Failure, MediaOutcome::Kind::Range);
}

// Decodes each sound once from the start, then seeks in new decoders and requires the rest to be
// equal sample for sample. For formats marked as seeking, the number of decoded packets must also
// show that the decoder jumped and did not decode everything before the target.
TEST(SoundDecoding, SeekingInTheStreamGivesTheSamplesOfDecodingForward) {
    if (!Ffmpeg::Available()) {
        GTEST_SKIP() << "ffmpeg is missing: no sounds to seek in";
    }
    // A minute of a rising tone, so that every second sounds different.
    const char* source = "-f lavfi -i 'aevalsrc=sin(2*PI*(200+10*t)*t):s=22050:d=60'";
    const struct {
        const char* what;
        const char* arguments;
        const char* file;
        MediaFormat format;
        bool seeks; // else the samples come from decoding forward
    } cases[] = {
        {"16-bit PCM WAV", "-c:a pcm_s16le", "a.wav", MediaFormat::Wav, true},
        {"8-bit stereo PCM WAV", "-ac 2 -c:a pcm_u8", "b.wav", MediaFormat::Wav, true},
        {"IMA ADPCM WAV", "-c:a adpcm_ima_wav", "c.wav", MediaFormat::Wav, true},
        {"Microsoft ADPCM WAV", "-c:a adpcm_ms", "d.wav", MediaFormat::Wav, true},
        {"FLAC", "-c:a flac", "g.flac", MediaFormat::Flac, true},
        {"Ogg Vorbis", "-c:a libvorbis", "h.ogg", MediaFormat::Ogg, true},
        {"VOC", "-c:a pcm_u8 -f voc", "e.voc", MediaFormat::Voc, true},
        {"Westwood AUD", "-c:a adpcm_ima_ws -f wsaud", "f.aud", MediaFormat::WestwoodAud, false},
    };
    TempDir folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes =
            Ffmpeg::Make(folder, std::string(source) + " " + c.arguments, c.file);
        ASSERT_FALSE(bytes.empty());
        const auto block = EmbeddedBlock::Of(bytes, c.file);

        std::unique_ptr<SoundDecoder> whole;
        ASSERT_TRUE(SoundDecoder::Open(block->bytes, c.format, 0, whole).IsDone());
        SoundChunk all;
        ASSERT_TRUE(whole->ReadAll(all).IsDone());
        const int64_t total = whole->PacketsDecoded();
        const int channels = all.Channels;
        // The limit on packets below allows a twentieth of the total plus 4. With only a few
        // packets that allowance would hide a decoder that starts from the beginning.
        ASSERT_GT(total, 100);

        for (const double seconds : {31.3, 0.5, 59.0}) {
            SCOPED_TRACE(seconds);
            // A new decoder for each target, so that PacketsDecoded does not include the work of
            // an earlier seek.
            std::unique_ptr<SoundDecoder> sound;
            ASSERT_TRUE(SoundDecoder::Open(block->bytes, c.format, 0, sound).IsDone());
            ASSERT_TRUE(sound->Seek(seconds).IsDone());
            SoundChunk rest;
            ASSERT_TRUE(sound->ReadAll(rest).IsDone());
            // A VOC's rate is what its one-byte time constant gives: 22222.
            const int64_t target = static_cast<int64_t>(seconds * all.SampleRate);
            EXPECT_EQ(rest.FirstFrame, target);
            // This has to be an ASSERT, because std::equal takes its length from the first range
            // and would read past the end of the whole sound if the rest were too long.
            ASSERT_EQ(rest.Samples.size(), all.Samples.size() - target * channels);
            EXPECT_TRUE(std::equal(rest.Samples.begin(), rest.Samples.end(),
                                   all.Samples.begin() + target * channels));
            // Only what lies after the target was decoded, not the packets
            // before it.
            const double after = 1 - seconds / 60;
            if (c.seeks) {
                // An Ogg page's worth before the target at most.
                EXPECT_LE(sound->PacketsDecoded(), total * after + total / 20.0 + 4)
                    << "of " << total;
            }
        }
    }
}

struct Made {
    const char* what;
    const char* arguments;
    const char* file;
    MediaFormat format;
};

// ffmpeg makes the same test picture in each format, and the decoded frame must match ffmpeg's own
// reading of that file. The width of 97 is odd on purpose for the rows: a 24-bit BMP row has 291
// bytes and is padded to 292, and the padding must not reach the pixels.
TEST(PictureDecoding, PixelsAreFfmpegsForEachFormat) {
    if (!Ffmpeg::Available()) {
        GTEST_SKIP() << "ffmpeg is missing: no pictures to decode";
    }
    const char* source = "-f lavfi -i testsrc=size=97x61:rate=1 -frames:v 1";
    const Made cases[] = {
        {"PCX, 24-bit", "-c:v pcx -pix_fmt rgb24", "a.pcx", MediaFormat::Pcx},
        {"PCX, paletted", "-c:v pcx -pix_fmt pal8", "b.pcx", MediaFormat::Pcx},
        {"TGA, run-length", "-c:v targa -pix_fmt bgr24", "c.tga", MediaFormat::Tga},
        {"TGA, uncompressed", "-c:v targa -rle 0 -pix_fmt bgra", "d.tga", MediaFormat::Tga},
        {"TGA, paletted", "-c:v targa -pix_fmt pal8", "e.tga", MediaFormat::Tga},
        {"BMP, 24-bit", "-c:v bmp -pix_fmt bgr24", "f.bmp", MediaFormat::Bmp},
        {"BMP, paletted", "-c:v bmp -pix_fmt pal8", "g.bmp", MediaFormat::Bmp},
        {"PNG", "-c:v png -pix_fmt rgba", "h.png", MediaFormat::Png},
        {"GIF", "-c:v gif", "i.gif", MediaFormat::Gif},
        {"JPEG", "-c:v mjpeg -pix_fmt yuvj444p", "j.jpg", MediaFormat::Jpeg},
    };
    TempDir folder;
    for (const Made& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes =
            Ffmpeg::Make(folder, std::string(source) + " " + c.arguments + " -f image2", c.file);
        ASSERT_FALSE(bytes.empty());
        const auto block = EmbeddedBlock::Of(bytes);
        // The name gives no hint of the format, so it has to be recognised from the bytes.
        const media::MediaIdentity identity = media::MediaIdentity::Of(block->bytes, "block.bin");
        EXPECT_EQ(identity.Format, c.format) << media::MediaType::FormatName(identity.Format);
        std::unique_ptr<VideoDecoder> decoder;
        const MediaOutcome opened = VideoDecoder::Open(block->bytes, c.format, decoder);
        ASSERT_TRUE(opened.IsDone()) << opened.Description;
        VideoFrame frame;
        const MediaOutcome decoded = decoder->Next(frame);
        ASSERT_TRUE(decoded.IsDone()) << decoded.Description;
        EXPECT_EQ(frame.Width, 97);
        EXPECT_EQ(frame.Height, 61);
        const std::vector<std::string> sums = Ffmpeg::FrameMd5s(folder.File(c.file));
        ASSERT_FALSE(sums.empty());
        // Compared as RGB, so paletted and true-colour pictures can share one check.
        EXPECT_EQ(Md5Of(frame.Rgb24()), sums[0]);
    }
}

TEST(PictureDecoding, APaletteIsKeptWithTheIndices) {
    std::array<uint8_t, 768> palette{};
    // Entries run down from 255 and wrap, so red, green and blue differ within a colour: entry 0
    // is FF FE FD and entry 85 is 00 FF FE. Swapped channels or a shifted table would not match.
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = static_cast<uint8_t>(255 - i % 256);
    }
    // Larger than the reader's buffer of 32 KiB.
    const int width = 301;
    const int height = 150;
    std::vector<uint8_t> indices(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        // PCX marks a run with a byte whose top two bits are set, so a pixel of 0xC3 cannot be
        // stored as it is and must be written as a run. Every fifth pixel has this value; the
        // others form longer runs whose value rises by 3 every 37 pixels and wraps at 256.
        indices[i] = static_cast<uint8_t>(i % 5 == 0 ? 0xC3 : i / 37 * 3);
    }
    const auto block = EmbeddedBlock::Of(MediaWriters::Pcx(width, height, indices, palette));
    std::unique_ptr<VideoDecoder> decoder;
    ASSERT_TRUE(VideoDecoder::Open(block->bytes, MediaFormat::Pcx, decoder).IsDone());
    VideoFrame frame;
    ASSERT_TRUE(decoder->Next(frame).IsDone());
    ASSERT_EQ(frame.PixelLayout, VideoFrame::Layout::Indexed8);
    EXPECT_EQ(frame.Pixels, indices);
    for (std::size_t i = 0; i < 256; ++i) {
        // The top byte of a colour is masked off, as the palette in the file has only red, green
        // and blue.
        EXPECT_EQ(frame.Colours[i] & 0xFFFFFF,
                  static_cast<uint32_t>(palette[3 * i] << 16 | palette[3 * i + 1] << 8 |
                                        palette[3 * i + 2]));
    }
    // A picture is a video of one frame, so the second call reports the end and not a failure.
    EXPECT_TRUE(decoder->Next(frame).IsEnd());
}

// Covers the whole way of a sound: recognised from its bytes, decoded to the samples ffmpeg gives,
// and measured by the probe.
TEST(SoundDecoding, SamplesAreFfmpegsForEachFormat) {
    if (!Ffmpeg::Available()) {
        GTEST_SKIP() << "ffmpeg is missing: no sounds to decode";
    }
    const char* source = "-f lavfi -i sine=frequency=440:duration=0.7:sample_rate=8000";
    const struct {
        const char* what;
        const char* arguments;
        const char* file;
        MediaFormat format;
        int channels;
    } cases[] = {
        {"WAV", "-c:a pcm_s16le", "a.wav", MediaFormat::Wav, 1},
        {"WAV, stereo 8-bit", "-ac 2 -c:a pcm_u8", "b.wav", MediaFormat::Wav, 2},
        {"Westwood AUD", "-c:a adpcm_ima_ws -f wsaud", "c.aud", MediaFormat::WestwoodAud, 1},
        {"VOC", "-c:a pcm_u8 -f voc", "d.voc", MediaFormat::Voc, 1},
        {"FLAC", "-c:a flac", "e.flac", MediaFormat::Flac, 1},
        {"Ogg Vorbis", "-c:a libvorbis", "f.ogg", MediaFormat::Ogg, 1},
        {"MP3", "-c:a libmp3lame", "g.mp3", MediaFormat::Mp3, 1},
        {"MP3 without tags, from its first frame", "-c:a libmp3lame -id3v2_version 0 -write_xing 0",
         "h.mp3", MediaFormat::Mp3, 1},
    };
    TempDir folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes =
            Ffmpeg::Make(folder, std::string(source) + " " + c.arguments, c.file);
        ASSERT_FALSE(bytes.empty());
        const auto block = EmbeddedBlock::Of(bytes);
        EXPECT_EQ(media::MediaIdentity::Of(block->bytes, "block.bin").Format, c.format);
        std::unique_ptr<SoundDecoder> decoder;
        const MediaOutcome opened = SoundDecoder::Open(block->bytes, c.format, 0, decoder);
        ASSERT_TRUE(opened.IsDone()) << opened.Description;
        EXPECT_EQ(decoder->Facts().SampleRate, 8000);
        EXPECT_EQ(decoder->Facts().Channels, c.channels);
        SoundChunk all;
        ASSERT_TRUE(decoder->ReadAll(all).IsDone());
        // SoundMd5 fills this with the number of samples ffmpeg decoded, counted over all
        // channels. The duration check therefore divides by the channels first: 11200 stereo
        // values are 5600 frames, or 0.7 s at 8000 Hz.
        int count = 0;
        EXPECT_EQ(Md5Hex(all.Samples.data(), all.Samples.size() * 2),
                  Ffmpeg::SoundMd5(folder.File(c.file), &count));
        EXPECT_EQ(static_cast<int>(all.Samples.size()), count);

        const media::MediaFacts facts = media::MediaProbe::Of(block->bytes, "block.bin");
        // The error is only read when the check fails, which is when there is one, because
        // GoogleTest evaluates the streamed message on failure alone.
        EXPECT_FALSE(facts.Error.has_value()) << *facts.Error;
        ASSERT_TRUE(facts.Duration.has_value());
        // The samples counted, as many as ffmpeg gives (0.7 s of sine, and
        // an MP3 without its frame count has the encoder's padding too).
        EXPECT_NEAR(*facts.Duration, count / c.channels / 8000.0, 1e-9);
    }
}

} // namespace
} // namespace korvex::test
