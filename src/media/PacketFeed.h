#pragma once

#include "media/MediaOutcome.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVPacket;

namespace korvex::media {

// The demuxing half of a decoder's loop: reads the next packet of one stream
// and sends it to the decoder, or, once the data ends, tells the decoder so
// and sets draining. Packets of other streams are passed over. Done when the
// decoder may have something new to give; FFmpeg's failure otherwise.
class PacketFeed {
public:
    static MediaOutcome Next(AVFormatContext* context, AVCodecContext* codec, AVPacket* packet,
                             int stream, bool& draining);
};

} // namespace korvex::media
