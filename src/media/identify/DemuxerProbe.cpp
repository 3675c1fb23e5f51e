#include "media/identify/DemuxerProbe.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <array>
#include <cstring>
#include <string_view>
#include <vector>

namespace korvex::media {

namespace {

bool MpegSync(const unsigned char* at) {
    return at[0] == 0xFF && (at[1] & 0xE0) == 0xE0;
}

// FFmpeg's MPEG audio probe walks the whole buffer from every byte, which
// costs more than all the other probes together. It scores an extension's
// score or more only for at least seven frames one after the other from the
// first byte that is not zero, or for more than 200 frames in a row
// anywhere; each frame it counts begins with the 11 bits of the sync, at a
// place of its own below the last four bytes. Without a sync at the first
// byte that is not zero and with at most 200 syncs in all, it cannot reach
// the score, and is not asked.
[[maybe_unused]] bool MpegAudioCanScore(const unsigned char* head, std::size_t length) {
    if (length <= 4) {
        return false;
    }
    const unsigned char* end = head + length - 4;
    const unsigned char* first = head;
    while (first < end && *first == 0) {
        ++first;
    }
    if (first < end && MpegSync(first)) {
        return true;
    }
    int syncs = 0;
    for (const unsigned char* at = head; at < end; ++at) {
        at = static_cast<const unsigned char*>(std::memchr(at, 0xFF, end - at));
        if (at == nullptr) {
            break;
        }
        if (MpegSync(at) && ++syncs > 200) {
            return true;
        }
    }
    return false;
}

bool Always(const unsigned char*, std::size_t) {
    return true;
}

// The rule above is that of FFmpeg 5.1's libavformat (major version 59);
// another FFmpeg's MPEG audio probe is always asked.
#if LIBAVFORMAT_VERSION_MAJOR == 59
constexpr auto MpegAudioTest = MpegAudioCanScore;
#else
constexpr auto MpegAudioTest = Always;
#endif

// The demuxers whose finds Korvex reports, by FFmpeg's names, each with a
// cheap test that passes on every buffer its probe could score an
// extension's score on.
struct Known {
    const char* Name;
    MediaFormat Format;
    bool (*CanScore)(const unsigned char* head, std::size_t length);
};
constexpr Known KnownDemuxers[] = {
    {"smk", MediaFormat::Smacker, Always},       {"wav", MediaFormat::Wav, Always},
    {"voc", MediaFormat::Voc, Always},           {"ogg", MediaFormat::Ogg, Always},
    {"wsaud", MediaFormat::WestwoodAud, Always}, {"mp3", MediaFormat::Mp3, MpegAudioTest},
    {"flac", MediaFormat::Flac, Always},         {"png_pipe", MediaFormat::Png, Always},
    {"bmp_pipe", MediaFormat::Bmp, Always},      {"gif", MediaFormat::Gif, Always},
    {"gif_pipe", MediaFormat::Gif, Always},      {"jpeg_pipe", MediaFormat::Jpeg, Always},
    {"pcx_pipe", MediaFormat::Pcx, Always},
};

MediaFormat FormatNamed(std::string_view name) {
    for (const Known& each : KnownDemuxers) {
        if (name == each.Name) {
            return each.Format;
        }
    }
    return MediaFormat::Unknown;
}

struct Demuxer {
    int (*Probe)(const AVProbeData*);
    bool (*CanScore)(const unsigned char* head, std::size_t length);
};

// The probe functions of the known demuxers this FFmpeg has, looked up once.
// The full probe skips experimental demuxers and, for bytes already read,
// those that open no file of their own; so does this list. A demuxer
// without a probe function scores nothing on bytes without a name, in the
// full probe as here, and is left out.
const std::vector<Demuxer>& Demuxers() {
    static const std::vector<Demuxer> demuxers = [] {
        std::vector<Demuxer> found;
#if LIBAVFORMAT_VERSION_MAJOR < 61
        for (const Known& each : KnownDemuxers) {
            const AVInputFormat* demuxer = av_find_input_format(each.Name);
            if (demuxer == nullptr || demuxer->read_probe == nullptr ||
                (demuxer->flags & (AVFMT_NOFILE | AVFMT_EXPERIMENTAL)) != 0) {
                continue;
            }
            found.push_back({demuxer->read_probe, each.CanScore});
        }
#endif
        return found;
    }();
    return demuxers;
}

// FFmpeg's probe functions may read AVPROBE_PADDING_SIZE bytes past the
// data, which must be zeros.
struct PaddedHead {
    std::array<unsigned char, DemuxerProbe::Size + AVPROBE_PADDING_SIZE> Bytes;
    AVProbeData Probe{};

    PaddedHead(const unsigned char* head, std::size_t length) {
        if (length > DemuxerProbe::Size) {
            length = DemuxerProbe::Size;
        }
        std::memcpy(Bytes.data(), head, length);
        std::memset(Bytes.data() + length, 0, AVPROBE_PADDING_SIZE);
        Probe.filename = "";
        Probe.buf = Bytes.data();
        Probe.buf_size = static_cast<int>(length);
    }
};

MediaFormat FullProbe(const AVProbeData& probe) {
    int score = 0;
    const AVInputFormat* found = av_probe_input_format3(&probe, 1, &score);
    if (found == nullptr || score < AVPROBE_SCORE_EXTENSION) {
        return MediaFormat::Unknown;
    }
    return FormatNamed(found->name);
}

} // namespace

MediaFormat DemuxerProbe::Full(const unsigned char* head, std::size_t length) {
    const PaddedHead padded(head, length);
    return FullProbe(padded.Probe);
}

MediaFormat DemuxerProbe::Of(const unsigned char* head, std::size_t length) {
    const PaddedHead padded(head, length);
    const std::vector<Demuxer>& demuxers = Demuxers();
    // The full probe looks behind an ID3 tag before it asks the demuxers,
    // and without the demuxers' own functions there is nothing to ask.
    if (demuxers.empty() ||
        (padded.Probe.buf_size > 10 && std::memcmp(padded.Bytes.data(), "ID3", 3) == 0)) {
        return FullProbe(padded.Probe);
    }
    int best = 0;
    for (const Demuxer& demuxer : demuxers) {
        if (demuxer.CanScore(padded.Bytes.data(), padded.Probe.buf_size)) {
            const int score = demuxer.Probe(&padded.Probe);
            best = score > best ? score : best;
        }
    }
    // Below an extension's score the full probe's answer is refused even
    // when it is one of these demuxers; at or above it only the full probe
    // knows whether another demuxer outscores or ties it.
    if (best < AVPROBE_SCORE_EXTENSION) {
        return MediaFormat::Unknown;
    }
    return FullProbe(padded.Probe);
}

} // namespace korvex::media
