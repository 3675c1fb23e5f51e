#pragma once

#include "media/BlockBytes.h"
#include "media/MediaOutcome.h"
#include "media/MediaType.h"
#include "media/decode/Demuxer.h"
#include "media/decode/VideoFrame.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace korvex::media {

// The frames of a video block, or the picture of a picture block (one
// frame), pulled one at a time: made and used on one thread (a viewer's
// worker), while Cancel() may come from any other and makes the call under
// way return Cancelled at once.
class VideoDecoder {
public:
    struct Info {
        int Width = 0;
        int Height = 0;
        int64_t Frames = 0;   // 0 when the container does not tell
        double FrameRate = 0; // frames a second; 0 when unknown
        double Duration = 0;  // seconds; 0 when unknown
        int AudioTracks = 0;
    };

    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Opens the video stream of a block of format. Refuses, before anything
    // is allocated for it, a frame of more than 64 megapixels and a frame
    // count the block's size cannot hold.
    static MediaOutcome Open(const BlockBytes& bytes, MediaFormat format,
                             std::unique_ptr<VideoDecoder>& decoder);

    const Info& Facts() const { return info_; }

    // The next frame; End after the last.
    MediaOutcome Next(VideoFrame& frame);
    // Goes to frame number (from 0): back to the keyframe at or before it,
    // or to the start where the container cannot seek, then decodes forward;
    // the next Next() returns that frame.
    MediaOutcome SeekFrame(int64_t number);

    void Cancel();

private:
    VideoDecoder() = default;
    MediaOutcome Start();
    MediaOutcome Decode(VideoFrame& frame);
    MediaOutcome Convert(const AVFrame& source, VideoFrame& frame);
    void Release();

    BlockBytes bytes_;
    MediaFormat format_ = MediaFormat::Unknown;
    std::unique_ptr<Demuxer> demuxer_;
    int stream_ = -1;
    AVCodecContext* codec_ = nullptr;
    AVFrame* decoded_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* scaler_ = nullptr;
    bool draining_ = false;
    int64_t nextNumber_ = 0;
    std::optional<VideoFrame> pending_;
    std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
    Info info_;
};

} // namespace korvex::media
