/*
 * Turns a decoded picture or a palette into a PNG held in a string, through FFmpeg's PNG encoder.
 * The public methods choose a pixel format and supply rows with no padding between them;
 * EncodePixels then opens an encoder, copies the rows into an FFmpeg frame, sends it and collects
 * the packets. Nothing is kept from one call to the next. The output string is cleared only once
 * the encoder has taken the frame, so an earlier failure leaves it as it was.
 */
#include "media/convert/PngEncoder.h"

#include "media/AvError.h"
#include "media/AvHandles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <cstring>
#include <memory>

namespace korvex::media {

namespace {

// Encodes width x height pixels of format whose rows are bytesPerPixel *
// width bytes packed in pixels; palette (256 entries, 0xAARRGGBB) for PAL8.
MediaOutcome EncodePixels(int width, int height, AVPixelFormat format, int bytesPerPixel,
                          const uint8_t* pixels, const uint32_t* palette, std::string& png) {
    AvError::QuietLog();
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (codec == nullptr) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Unsupported, "FFmpeg has no PNG encoder.");
    }
    std::unique_ptr<AVCodecContext, CodecDeleter> context(avcodec_alloc_context3(codec));
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    if (!context || !frame || !packet) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Memory, "Out of memory.");
    }
    context->width = width;
    context->height = height;
    context->pix_fmt = format;
    // FFmpeg refuses to open a video encoder without a time base; a single picture has no timing,
    // so the value does not show in the file.
    context->time_base = AVRational{1, 25};
    int result = avcodec_open2(context.get(), codec, nullptr);
    if (result < 0) {
        return AvError::Outcome(result);
    }
    // av_frame_get_buffer works out the planes from these three fields, so they are set before it
    // is called.
    frame->width = width;
    frame->height = height;
    frame->format = format;
    result = av_frame_get_buffer(frame.get(), 0);
    if (result < 0) {
        return AvError::Outcome(result);
    }
    const std::size_t row = static_cast<std::size_t>(width) * bytesPerPixel;
    for (int y = 0; y < height; ++y) {
        std::memcpy(frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0],
                    pixels + row * y, row);
    }
    if (palette != nullptr) {
        // PAL8's table is 256 native-endian 0xAARRGGBB words.
        std::memcpy(frame->data[1], palette, 256 * sizeof(uint32_t));
    }
    result = avcodec_send_frame(context.get(), frame.get());
    if (result >= 0) {
        // The null frame marks the end of input, so that the receive loop below ends with
        // AVERROR_EOF instead of asking for more frames.
        result = avcodec_send_frame(context.get(), nullptr);
    }
    if (result < 0) {
        return AvError::Outcome(result);
    }
    png.clear();
    while ((result = avcodec_receive_packet(context.get(), packet.get())) >= 0) {
        png.append(reinterpret_cast<const char*>(packet->data),
                   static_cast<std::size_t>(packet->size));
        av_packet_unref(packet.get());
    }
    // The loop stops on any negative code, and only AVERROR_EOF means that all packets were
    // collected.
    if (result != AVERROR_EOF) {
        return AvError::Outcome(result);
    }
    if (png.empty()) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Decoder,
                                    "The PNG encoder gave no picture.");
    }
    return MediaOutcome::Done();
}

} // namespace

// For RGBA the alpha bytes at 4 * i + 3 decide the format: the first that is not 0xFF ends the
// scan and keeps all four channels. With two pixels of alpha 255 and 254, i = 1 finds byte 7 and
// picks RGBA. A fully opaque picture is scanned to its end.
MediaOutcome PngEncoder::Encode(const VideoFrame& frame, std::string& png) {
    if (frame.PixelLayout == VideoFrame::Layout::Indexed8) {
        return EncodePixels(frame.Width, frame.Height, AV_PIX_FMT_PAL8, 1, frame.Pixels.data(),
                            frame.Colours.data(), png);
    }
    const std::size_t pixels = static_cast<std::size_t>(frame.Width) * frame.Height;
    for (std::size_t i = 0; i < pixels; ++i) {
        if (frame.Pixels[4 * i + 3] != 0xFF) {
            return EncodePixels(frame.Width, frame.Height, AV_PIX_FMT_RGBA, 4, frame.Pixels.data(),
                                nullptr, png);
        }
    }
    return EncodeRgb(frame, png);
}

MediaOutcome PngEncoder::EncodeRgb(const VideoFrame& frame, std::string& png) {
    const std::vector<uint8_t> rgb = frame.Rgb24();
    return EncodePixels(frame.Width, frame.Height, AV_PIX_FMT_RGB24, 3, rgb.data(), nullptr, png);
}

// Entry 17 goes to bytes 51 to 53, which is row 1 (48 bytes in), column 1. The top byte of each
// colour is dropped, and entries from 256 on are ignored.
MediaOutcome PngEncoder::EncodePalette(const Palette& palette, std::string& png) {
    std::vector<uint8_t> rgb(16 * 16 * 3, 0);
    for (std::size_t i = 0; i < palette.Colours.size() && i < 256; ++i) {
        const uint32_t colour = palette.Colours[i];
        rgb[3 * i] = static_cast<uint8_t>(colour >> 16);
        rgb[3 * i + 1] = static_cast<uint8_t>(colour >> 8);
        rgb[3 * i + 2] = static_cast<uint8_t>(colour);
    }
    return EncodePixels(16, 16, AV_PIX_FMT_RGB24, 3, rgb.data(), nullptr, png);
}

} // namespace korvex::media
