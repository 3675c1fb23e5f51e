/*
 * Decodes the video stream or picture of a block into frames of palette indices or RGBA, numbered
 * from 0. Open runs Start, which opens the demuxer, picks the stream, checks its claims and opens
 * the codec; Decode then takes frames from the codec, feeds it packets when it runs dry and hands
 * each frame to Convert. SeekFrame goes to a keyframe or reopens the block, decodes forward and
 * leaves the frame it finds in pending_, which the following Next gives out. The number of a frame
 * comes from its timestamp where possible, so it stays right after a jump.
 */
#include "media/decode/VideoDecoder.h"

#include "media/AvError.h"
#include "media/MediaLimits.h"
#include "media/decode/PacketFeed.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <string>

namespace korvex::media {

namespace {

MediaOutcome TooManyPixels(int64_t width, int64_t height) {
    return MediaOutcome::Failed(MediaOutcome::Kind::Limit,
                                "The picture is " + std::to_string(width) + " x " +
                                    std::to_string(height) + " pixels, more than 64 megapixels.");
}

} // namespace

VideoDecoder::~VideoDecoder() {
    Release();
}

void VideoDecoder::Release() {
    sws_freeContext(scaler_);
    // Unlike the FFmpeg calls below, sws_freeContext does not clear the pointer. Left set, it
    // would be handed to sws_getCachedContext after a restart.
    scaler_ = nullptr;
    av_packet_free(&packet_);
    av_frame_free(&decoded_);
    avcodec_free_context(&codec_);
    demuxer_.reset();
}

// Only sets an atomic flag, so it may run on another thread. Decode looks at it before each step
// of its loop.
void VideoDecoder::Cancel() {
    cancelled_->store(true);
}

MediaOutcome VideoDecoder::Open(const BlockBytes& bytes, MediaFormat format,
                                std::unique_ptr<VideoDecoder>& decoder) {
    // Held locally until Start succeeds, so after a failure the caller's pointer is unchanged and
    // the destructor frees what was opened.
    std::unique_ptr<VideoDecoder> opened(new VideoDecoder());
    opened->bytes_ = bytes;
    opened->format_ = format;
    const MediaOutcome started = opened->Start();
    if (!started.IsDone()) {
        return started;
    }
    decoder = std::move(opened);
    return MediaOutcome::Done();
}

// Also used by SeekFrame to get back to the first frame, hence the release and the resets. It
// leaves pending_ alone; SeekFrame clears that before calling.
MediaOutcome VideoDecoder::Start() {
    Release();
    draining_ = false;
    nextNumber_ = 0;
    MediaOutcome opened = Demuxer::Open(bytes_, format_, demuxer_, cancelled_);
    if (!opened.IsDone()) {
        return opened;
    }
    AVFormatContext* context = demuxer_->Context();
    const AVCodec* codec = nullptr;
    // The two -1 leave the choice of stream to FFmpeg, which also finds the decoder. A negative
    // result is an error code, so it must be tested before it is used as an index.
    stream_ = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream_ < 0 || codec == nullptr) {
        return stream_ == AVERROR_DECODER_NOT_FOUND
                   ? AvError::Outcome(stream_)
                   : MediaOutcome::Failed(MediaOutcome::Kind::Damaged,
                                          "The block holds no picture.");
    }
    const AVStream* stream = context->streams[stream_];
    const AVCodecParameters* parameters = stream->codecpar;
    // Multiplied in 64 bits so that large sides cannot overflow. Zero sides pass here, as some
    // containers do not tell them; Convert checks the size of each decoded frame.
    if (parameters->width < 0 || parameters->height < 0 ||
        static_cast<int64_t>(parameters->width) * parameters->height > MediaLimits::MaxPixels) {
        return TooManyPixels(parameters->width, parameters->height);
    }
    // Convert and SeekFrame choose the rate in the same way. The three must agree, or a frame's
    // number would not match the timestamp sought for it.
    const AVRational rate =
        stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    int64_t frames = stream->nb_frames;
    if (frames <= 0 && stream->duration != AV_NOPTS_VALUE && stream->duration > 0 && rate.num > 0 &&
        rate.den > 0) {
        // Without a stored count it is worked out from the duration: 2000 units of 1/1000 second
        // at 25 frames a second give 50.
        frames = av_rescale_q(stream->duration, stream->time_base, av_inv_q(rate));
    }
    if (frames > bytes_.Size()) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Limit,
                                    "The video claims " + std::to_string(frames) +
                                        " frames, more than its " + std::to_string(bytes_.Size()) +
                                        " bytes can hold.");
    }
    info_ = {};
    info_.Width = parameters->width;
    info_.Height = parameters->height;
    info_.Frames = frames > 0 ? frames : 0;
    // A still picture is one frame, with no rate and so no duration, whatever the container says.
    // A GIF may be animated and is treated as a video.
    if (MediaType::KindOf(format_) == MediaKind::Picture && format_ != MediaFormat::Gif) {
        info_.Frames = 1;
    } else if (rate.num > 0 && rate.den > 0) {
        info_.FrameRate = av_q2d(rate);
    }
    if (info_.Frames > 0 && info_.FrameRate > 0) {
        info_.Duration = static_cast<double>(info_.Frames) / info_.FrameRate;
    }
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        if (context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            ++info_.AudioTracks;
        }
    }
    // Only the video stream's packets are read.
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        context->streams[i]->discard =
            static_cast<int>(i) == stream_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }

    return PacketFeed::OpenDecoder(codec, stream, MediaLimits::MaxPixels, codec_, decoded_,
                                   packet_);
}

MediaOutcome VideoDecoder::Next(VideoFrame& frame) {
    // A frame found by SeekFrame goes out first; the decoder is already past it.
    if (pending_) {
        frame = std::move(*pending_);
        pending_.reset();
        return MediaOutcome::Done();
    }
    return Decode(frame);
}

// Works on the codec alone and knows nothing of pending_, which is why SeekFrame can call it in a
// loop without getting its own result back.
MediaOutcome VideoDecoder::Decode(VideoFrame& frame) {
    if (codec_ == nullptr) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Damaged, "The video is not open.");
    }
    AVFormatContext* context = demuxer_->Context();
    for (;;) {
        if (cancelled_->load()) {
            return MediaOutcome::Cancelled();
        }
        // Asked before feeding, since the decoder may still hold frames from earlier packets.
        // EAGAIN means it needs another one.
        int result = avcodec_receive_frame(codec_, decoded_);
        if (result == 0) {
            const MediaOutcome converted = Convert(*decoded_, frame);
            av_frame_unref(decoded_);
            return converted;
        }
        if (result == AVERROR_EOF) {
            return MediaOutcome::Ended();
        }
        if (result != AVERROR(EAGAIN)) {
            return AvError::Outcome(result);
        }
        // All packets have been sent, so asking once more would never end.
        if (draining_) {
            return MediaOutcome::Ended();
        }
        const MediaOutcome fed = PacketFeed::Next(context, codec_, packet_, stream_, draining_);
        if (!fed.IsDone()) {
            return fed;
        }
    }
}

MediaOutcome VideoDecoder::Convert(const AVFrame& source, VideoFrame& frame) {
    const int64_t pixels = static_cast<int64_t>(source.width) * source.height;
    // The frame's own size is checked again because it can differ from the one the container gave
    // to Start.
    if (source.width <= 0 || source.height <= 0) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Damaged, "The frame has no pixels.");
    }
    if (pixels > MediaLimits::MaxPixels) {
        return TooManyPixels(source.width, source.height);
    }
    const AVStream* stream = demuxer_->Context()->streams[stream_];
    const int64_t timestamp = source.best_effort_timestamp;
    const AVRational rate =
        stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    if (timestamp != AV_NOPTS_VALUE && rate.num > 0 && rate.den > 0) {
        const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        // With a time base of 1/1000, a start of 0 and 25 frames a second, timestamp 400 gives
        // frame 10 at 0.4 seconds. The start is taken off so that the first frame is number 0 even
        // when the stream begins later.
        frame.Number = av_rescale_q(timestamp - start, stream->time_base, av_inv_q(rate));
        frame.Time = (timestamp - start) * av_q2d(stream->time_base);
    } else {
        // Without a usable timestamp or rate, the frame is counted on from the one before.
        frame.Number = nextNumber_;
        frame.Time = info_.FrameRate > 0 ? nextNumber_ / info_.FrameRate : 0;
    }
    nextNumber_ = frame.Number + 1;
    frame.Width = source.width;
    frame.Height = source.height;

    if (source.format == AV_PIX_FMT_PAL8) {
        frame.PixelLayout = VideoFrame::Layout::Indexed8;
        frame.Pixels.resize(static_cast<std::size_t>(pixels));
        // Copied row by row because the source rows may be padded: linesize can exceed the width,
        // while Pixels is packed. The signed offset also allows a negative linesize.
        for (int y = 0; y < source.height; ++y) {
            std::memcpy(frame.Pixels.data() + static_cast<std::size_t>(y) * source.width,
                        source.data[0] + static_cast<std::ptrdiff_t>(y) * source.linesize[0],
                        static_cast<std::size_t>(source.width));
        }
        // For this format the second plane holds the palette, 256 entries of 32 bits, whatever
        // number of colours the picture uses.
        std::memcpy(frame.Colours.data(), source.data[1], 256 * sizeof(uint32_t));
        return MediaOutcome::Done();
    }
    frame.PixelLayout = VideoFrame::Layout::Rgba32;
    // Gives the same scaler back while size and format stay the same, and otherwise frees it and
    // makes a new one, so the result must replace scaler_. The size is equal on both sides; only
    // the pixel format changes.
    scaler_ = sws_getCachedContext(
        scaler_, source.width, source.height, static_cast<AVPixelFormat>(source.format),
        source.width, source.height, AV_PIX_FMT_RGBA, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (scaler_ == nullptr) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Unsupported,
                                    "The frame's pixel format cannot be converted.");
    }
    frame.Pixels.resize(static_cast<std::size_t>(pixels) * 4);
    uint8_t* planes[4] = {frame.Pixels.data(), nullptr, nullptr, nullptr};
    int strides[4] = {source.width * 4, 0, 0, 0};
    sws_scale(scaler_, source.data, source.linesize, 0, source.height, planes, strides);
    return MediaOutcome::Done();
}

MediaOutcome VideoDecoder::SeekFrame(int64_t number) {
    // Frames is 0 when the count is unknown. Then only decoding can show that the number is too
    // high, which the loop below reports as a range failure.
    if (number < 0 || (info_.Frames > 0 && number >= info_.Frames)) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Range,
                                    "The video has no frame " + std::to_string(number) + ".");
    }
    if (pending_ && pending_->Number == number) {
        return MediaOutcome::Done();
    }
    // The number of the frame that Next would give now. At or after it, decoding forward is enough
    // and no seek is made.
    const int64_t current = pending_ ? pending_->Number : nextNumber_;
    pending_.reset();
    // codec_ is null when an earlier reopening failed before the decoder was made; the block is
    // then opened again even for a later frame.
    if (number < current || codec_ == nullptr) {
        bool seeked = false;
        if (codec_ != nullptr) {
            AVFormatContext* context = demuxer_->Context();
            const AVStream* stream = context->streams[stream_];
            const AVRational rate =
                stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
            // A number can be turned into a timestamp only with a known rate: frame 50 at 25
            // frames a second is 2 seconds, or 2000 in units of 1/1000. Otherwise the block is
            // reopened.
            if (rate.num > 0 && rate.den > 0) {
                const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
                const int64_t target =
                    start + av_rescale_q(number, av_inv_q(rate), stream->time_base);
                // The keyframe at or before the target.
                seeked = avformat_seek_file(context, stream_, INT64_MIN, target, target, 0) >= 0;
            }
            if (seeked) {
                // Frames from the old place must not come out after the jump, and a decoder that
                // was told of the end takes no packets until it is flushed.
                avcodec_flush_buffers(codec_);
                draining_ = false;
                nextNumber_ = 0;
            }
        }
        if (!seeked) {
            // Back to the start by opening the block again.
            const MediaOutcome started = Start();
            if (!started.IsDone()) {
                return started;
            }
        }
    }
    for (;;) {
        VideoFrame frame;
        const MediaOutcome decoded = Decode(frame);
        if (decoded.IsEnd()) {
            return MediaOutcome::Failed(MediaOutcome::Kind::Range, "The video ends before frame " +
                                                                       std::to_string(number) +
                                                                       ".");
        }
        if (!decoded.IsDone()) {
            return decoded;
        }
        // Not an equality test, because a number can be missing when timestamps leave gaps: with
        // frames 9 and 12, asking for 10 gives 12. The caller can read the real number from the
        // frame.
        if (frame.Number >= number) {
            pending_ = std::move(frame);
            return MediaOutcome::Done();
        }
    }
}

} // namespace korvex::media
