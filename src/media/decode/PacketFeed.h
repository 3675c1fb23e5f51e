#pragma once

#include "media/MediaOutcome.h"

#include <cstdint>

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace korvex::media {

// The demuxing half of a decoder's loop: reads the next packet of one stream
// and sends it to the decoder, or, once the data ends, tells the decoder so
// and sets draining. Packets of other streams are passed over. Done when the
// decoder may have something new to give; FFmpeg's failure otherwise.
class PacketFeed {
public:
    // The decoder of stream (on one thread, its pictures at most maxPixels
    // when that is above 0) with the frame and the packet its loop uses;
    // the caller frees them, also after a failure.
    static MediaOutcome OpenDecoder(const AVCodec* decoder, const AVStream* stream,
                                    int64_t maxPixels, AVCodecContext*& codec, AVFrame*& frame,
                                    AVPacket*& packet);
    // sent, when given, counts the packets sent to the decoder.
    static MediaOutcome Next(AVFormatContext* context, AVCodecContext* codec, AVPacket* packet,
                             int stream, bool& draining, int64_t* sent = nullptr);
};

} // namespace korvex::media
