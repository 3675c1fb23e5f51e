#include "media/PacketFeed.h"

#include "media/AvError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace korvex::media {

MediaOutcome PacketFeed::Next(AVFormatContext* context, AVCodecContext* codec, AVPacket* packet,
                              int stream, bool& draining) {
    int result = av_read_frame(context, packet);
    // Some demuxers fail with an input/output error where the data ends
    // between two chunks: that is the end, as for ffmpeg itself.
    if (result == AVERROR_EOF ||
        (result == AVERROR(EIO) && context->pb != nullptr && avio_feof(context->pb))) {
        draining = true;
        result = avcodec_send_packet(codec, nullptr);
        if (result < 0 && result != AVERROR_EOF) {
            return AvError::Outcome(result);
        }
        return MediaOutcome::Done();
    }
    if (result < 0) {
        return AvError::Outcome(result);
    }
    if (packet->stream_index != stream) {
        av_packet_unref(packet);
        return MediaOutcome::Done();
    }
    result = avcodec_send_packet(codec, packet);
    av_packet_unref(packet);
    if (result < 0 && result != AVERROR(EAGAIN)) {
        return AvError::Outcome(result);
    }
    return MediaOutcome::Done();
}

} // namespace korvex::media
