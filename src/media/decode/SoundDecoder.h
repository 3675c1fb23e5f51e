#pragma once

#include "media/BlockBytes.h"
#include "media/MediaOutcome.h"
#include "media/MediaType.h"
#include "media/decode/Demuxer.h"
#include "media/decode/SoundChunk.h"

#include <atomic>
#include <cstdint>
#include <memory>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace korvex::media {

// One sound track of an audio or video block as 16-bit interleaved samples
// at the track's own rate and channel count (converted by libswresample),
// pulled a chunk at a time on one thread; Cancel() may come from any other
// and makes the call under way return Cancelled at once.
class SoundDecoder {
public:
    struct Info {
        int SampleRate = 0;
        int Channels = 0;
        double Duration = 0; // seconds; 0 when the container does not tell
        int Tracks = 0;      // the block's sound tracks
    };

    ~SoundDecoder();
    SoundDecoder(const SoundDecoder&) = delete;
    SoundDecoder& operator=(const SoundDecoder&) = delete;

    // Opens sound track track (from 0) of a block of format. Refuses a
    // duration the block's size cannot hold.
    static MediaOutcome Open(const BlockBytes& bytes, MediaFormat format, int track,
                             std::unique_ptr<SoundDecoder>& decoder);

    const Info& Facts() const { return info_; }

    // The next chunk of samples; End after the last.
    MediaOutcome Next(SoundChunk& chunk);
    // Every remaining sample, refused past 256 MiB.
    MediaOutcome ReadAll(SoundChunk& all);
    // Goes to the sample frame at seconds: the container seeks to the packet
    // at or before it where it can (the decoder flushed, the position taken
    // from the first decoded samples' time), else the block is opened again
    // and decoded forward; the samples before the target are dropped.
    MediaOutcome Seek(double seconds);
    // The packets sent to the decoder since the block was last opened.
    int64_t PacketsDecoded() const { return packetsDecoded_; }

    void Cancel() { cancelled_->store(true); }

private:
    SoundDecoder() = default;
    MediaOutcome Start();
    MediaOutcome SeekInStream(int64_t target);
    MediaOutcome Convert(const AVFrame* source, SoundChunk& chunk);
    void Release();

    BlockBytes bytes_;
    MediaFormat format_ = MediaFormat::Unknown;
    int track_ = 0;
    std::unique_ptr<Demuxer> demuxer_;
    int stream_ = -1;
    AVCodecContext* codec_ = nullptr;
    AVFrame* decoded_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwrContext* resampler_ = nullptr;
    bool draining_ = false;
    bool flushed_ = false;
    static constexpr int64_t UnknownPosition = -1;
    int64_t position_ = 0; // the next sample frame's position
    int64_t packetsDecoded_ = 0;
    // The first chunk after a seek in the stream, given by the next Next().
    std::unique_ptr<SoundChunk> primed_;
    int64_t dropUntil_ = 0;
    std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
    Info info_;
};

} // namespace korvex::media
