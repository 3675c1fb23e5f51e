/*
 * Sets up a decoder for one stream and feeds it from a demuxer. After OpenDecoder, the caller
 * alternates Next, which reads at most one packet, with receiving frames from the codec itself. At
 * the end of the data Next sets draining, and only the frames still inside the decoder remain.
 */
#include "media/decode/PacketFeed.h"

#include "media/AvError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace korvex::media {

MediaOutcome PacketFeed::OpenDecoder(const AVCodec* decoder, const AVStream* stream,
                                     int64_t maxPixels, AVCodecContext*& codec, AVFrame*& frame,
                                     AVPacket*& packet) {
    codec = avcodec_alloc_context3(decoder);
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    // Whatever was allocated stays in the caller's pointers, on this and later failures, and is
    // the caller's to free.
    if (codec == nullptr || frame == nullptr || packet == nullptr) {
        return AvError::Outcome(AVERROR(ENOMEM));
    }
    int result = avcodec_parameters_to_context(codec, stream->codecpar);
    if (result < 0) {
        return AvError::Outcome(result);
    }
    if (maxPixels > 0) {
        codec->max_pixels = maxPixels;
    }
    codec->thread_count = 1;
    codec->pkt_timebase = stream->time_base;
    result = avcodec_open2(codec, decoder, nullptr);
    return result < 0 ? AvError::Outcome(result) : MediaOutcome::Done();
}

MediaOutcome PacketFeed::Next(AVFormatContext* context, AVCodecContext* codec, AVPacket* packet,
                              int stream, bool& draining, int64_t* sent) {
    int result = av_read_frame(context, packet);
    // Some demuxers fail with an input/output error where the data ends
    // between two chunks: that is the end, as for ffmpeg itself.
    if (result == AVERROR_EOF ||
        (result == AVERROR(EIO) && context->pb != nullptr && avio_feof(context->pb))) {
        draining = true;
        // A null packet starts draining; sent again, it gives AVERROR_EOF, which is no failure
        // here.
        result = avcodec_send_packet(codec, nullptr);
        if (result < 0 && result != AVERROR_EOF) {
            return AvError::Outcome(result);
        }
        return MediaOutcome::Done();
    }
    if (result < 0) {
        return AvError::Outcome(result);
    }
    // Done therefore does not mean that the decoder got a packet.
    if (packet->stream_index != stream) {
        av_packet_unref(packet);
        return MediaOutcome::Done();
    }
    result = avcodec_send_packet(codec, packet);
    // The decoder holds its own reference to what it accepted, so the packet can be emptied for
    // the next read.
    av_packet_unref(packet);
    if (sent != nullptr && result >= 0) {
        ++*sent;
    }
    if (result < 0 && result != AVERROR(EAGAIN)) {
        return AvError::Outcome(result);
    }
    return MediaOutcome::Done();
}

} // namespace korvex::media
