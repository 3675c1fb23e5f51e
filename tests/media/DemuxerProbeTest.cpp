/*
 * Checks that the narrower format probe, DemuxerProbe::Of, gives the same answer as
 * DemuxerProbe::Full. Fixtures collects byte strings with the format expected of each: real media,
 * data that only resembles media, and headers cut short. The single test passes the first
 * DemuxerProbe::Size bytes of each to both probes. It first compares the full probe with the
 * expected format, except for the cut fixtures, and then compares the two probes with each other.
 */
#include "MediaFixture.h"
#include "MediaWriters.h"
#include "SmackerWriter.h"

#include "media/identify/DemuxerProbe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvex::test {
namespace {

using media::DemuxerProbe;
using media::MediaFormat;
using media::MediaType;

struct Fixture {
    // More than a label: the test searches it for " cut to " to find the shortened fixtures.
    std::string what;
    std::string bytes;
    // What FFmpeg's full probe finds in the first bytes: the check that the
    // fixture is what it claims to be, so the agreement below means something.
    MediaFormat format;
};

// Joins copies of a piece without a separator, so that frames follow each other directly.
std::string Repeated(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// MPEG-1 layer III frames of 128 kbit/s at 44.1 kHz: 417 bytes each.
std::string MpegFrames(std::size_t count) {
    // A header of 4 bytes and 413 of filler make the 417. The filler has no 0xFF, so no false sync
    // can appear inside a frame.
    return Repeated(std::string("\xFF\xFB\x90\x64", 4) + std::string(413, '\x11'), count);
}

std::vector<Fixture> Fixtures() {
    std::vector<int16_t> samples(3000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(i * 977);
    }
    std::vector<uint8_t> indices(30 * 20);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        indices[i] = static_cast<uint8_t>(i % 7);
    }
    std::array<uint8_t, 768> palette{};
    const std::string noise = RandomBytes(4096, 5);
    // Several entries are near misses: ten MPEG frames count as MP3 and six do not, and 100 zeros
    // in front are accepted where a single other byte is not. Strings with zeros inside are given
    // their length, as they would otherwise end at the first zero.
    std::vector<Fixture> fixtures = {
        {"Smacker", SmackerWriter::Write(SmackerWriter::Sample(32, 32, 4, 11025)),
         MediaFormat::Smacker},
        {"WAV", MediaWriters::Wav(11025, 2, samples), MediaFormat::Wav},
        {"PCX", MediaWriters::Pcx(30, 20, indices, palette), MediaFormat::Pcx},
        {"MPEG frames from the first byte", MpegFrames(10), MediaFormat::Mp3},
        {"MPEG frames behind zeros", std::string(100, '\0') + MpegFrames(10), MediaFormat::Mp3},
        {"MPEG frames behind a byte that is not zero", "\x01" + MpegFrames(10),
         MediaFormat::Unknown},
        {"six MPEG frames", MpegFrames(6), MediaFormat::Unknown},
        {"an MPEG frame header before noise", std::string("\xFF\xFB\x90\x64", 4) + noise,
         MediaFormat::Unknown},
        {"syncs everywhere", std::string(4096, '\xFF'), MediaFormat::Unknown},
        {"syncs of valid headers everywhere", Repeated(std::string("\xFF\xFB\x90\x64", 4), 1024),
         MediaFormat::Unknown},
        {"random bytes", noise, MediaFormat::Unknown},
        {"random bytes after a high byte", "\xC3" + RandomBytes(2000, 6), MediaFormat::Unknown},
        {"a few random bytes", RandomBytes(3, 7), MediaFormat::Unknown},
        {"zeros", std::string(4096, '\0'), MediaFormat::Unknown},
        {"one zero", std::string(1, '\0'), MediaFormat::Unknown},
        {"text", Repeated("The gate opens at dawn.\r\n", 100), MediaFormat::Unknown},
        {"an ID3 tag before noise", std::string("ID3\x03\0\0\0\0\0\x10", 10) + noise,
         MediaFormat::Unknown},
    };
    // These fixtures are added only where ffmpeg can make them; the test still runs on the others
    // without it.
    if (Ffmpeg::Available()) {
        TempDir folder;
        const std::string picture = "-f lavfi -i testsrc=size=40x30:rate=1 -frames:v 1 -f image2";
        const std::string sound = "-f lavfi -i sine=frequency=300:duration=1:sample_rate=22050";
        const struct {
            const char* what;
            std::string arguments;
            const char* file;
            MediaFormat format;
        } made[] = {
            {"PNG", picture + " -c:v png", "a.png", MediaFormat::Png},
            {"BMP", picture + " -c:v bmp", "a.bmp", MediaFormat::Bmp},
            {"GIF", picture + " -c:v gif", "a.gif", MediaFormat::Gif},
            {"JPEG", picture + " -c:v mjpeg", "a.jpg", MediaFormat::Jpeg},
            {"PCX by ffmpeg", picture + " -c:v pcx", "a.pcx", MediaFormat::Pcx},
            {"Westwood AUD", sound + " -c:a adpcm_ima_ws -f wsaud", "a.aud",
             MediaFormat::WestwoodAud},
            {"VOC", sound + " -c:a pcm_u8 -f voc", "a.voc", MediaFormat::Voc},
            {"FLAC", sound + " -c:a flac", "a.flac", MediaFormat::Flac},
            {"Ogg Vorbis", sound + " -c:a libvorbis", "a.ogg", MediaFormat::Ogg},
            {"MP3 without a tag",
             sound + " -c:a libmp3lame -b:a 128k -id3v2_version 0 -write_xing 0", "a.mp3",
             MediaFormat::Mp3},
            {"MP2 of small frames", sound + " -c:a mp2 -b:a 32k -f mp2", "a.mp2", MediaFormat::Mp3},
        };
        for (const auto& each : made) {
            const std::string bytes = Ffmpeg::Make(folder, each.arguments, each.file);
            if (bytes.empty()) {
                // Records the failure and goes on, so one missing encoder does not take the
                // remaining fixtures away.
                ADD_FAILURE() << "ffmpeg made no " << each.what;
                continue;
            }
            fixtures.push_back({each.what, bytes, each.format});
        }
    }
    // Headers cut short: what a small block holds.
    const std::size_t count = fixtures.size();
    for (std::size_t i = 0; i < count; ++i) {
        for (const std::size_t cut : {4, 12, 40, 200}) {
            // Only recognised formats are cut, and only where the cut removes something: a file of
            // 150 bytes gives pieces of 4, 12 and 40 but none of 200.
            if (fixtures[i].bytes.size() > cut && fixtures[i].format != MediaFormat::Unknown) {
                // The Unknown here is a placeholder that the test does not check, since some
                // formats may still be recognised from so few bytes.
                fixtures.push_back({fixtures[i].what + " cut to " + std::to_string(cut),
                                    fixtures[i].bytes.substr(0, cut), MediaFormat::Unknown});
            }
        }
    }
    return fixtures;
}

TEST(DemuxerProbe, AsksOnlyTheKnownFormatsAndStillAgreesWithTheFullProbe) {
    for (const Fixture& fixture : Fixtures()) {
        SCOPED_TRACE(fixture.what);
        // A shorter fixture is taken whole, because substr stops at the end of the string. The
        // copy must live as long as the pointer made from it below.
        const std::string head = fixture.bytes.substr(0, DemuxerProbe::Size);
        const auto* bytes = reinterpret_cast<const unsigned char*>(head.data());
        const MediaFormat full = DemuxerProbe::Full(bytes, head.size());
        if (fixture.what.find(" cut to ") == std::string::npos) {
            // Names are compared instead of enum values, so a failure prints which formats were
            // meant.
            EXPECT_EQ(MediaType::FormatName(full), MediaType::FormatName(fixture.format));
        }
        // Measured against the full probe's answer and not the fixture's format, so the cut
        // headers are checked here too.
        EXPECT_EQ(MediaType::FormatName(DemuxerProbe::Of(bytes, head.size())),
                  MediaType::FormatName(full));
    }
}

} // namespace
} // namespace korvex::test
