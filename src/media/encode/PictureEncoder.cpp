/*
 * Encodes a decoded picture with FFmpeg in the format, size and, where the encoder allows it,
 * pixel format of an existing block. Encode has ReadBlockPicture decode the old block to learn
 * these, then picks a pixel format and opens the encoder. The frame is filled either by
 * FillIndexed, which maps pixels into the block's own palette, or by FillConverted, which goes
 * through swscale. One frame is sent, the encoder is drained, and its packets are joined into the
 * result. The FFmpeg objects are held by owning pointers, so each early return frees them.
 */
#include "media/encode/PictureEncoder.h"

#include "media/AvError.h"
#include "media/AvHandles.h"
#include "media/MediaLimits.h"
#include "media/decode/Demuxer.h"
#include "media/decode/VideoDecoder.h"
#include "media/encode/NearestPalette.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cctype>
#include <cstring>
#include <memory>

namespace korvex::media {

namespace {

// Lets unique_ptr own a scaler, which must be freed by sws_freeContext and not by delete.
struct ScalerDeleter {
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};

// This switch is the list of writable formats: Writes and Encode both go through it, and
// AV_CODEC_ID_NONE stands for a format with no encoder. JPEG uses FFmpeg's MJPEG encoder, whose
// single frame is a JPEG picture.
AVCodecID EncoderOf(MediaFormat format) {
    switch (format) {
    case MediaFormat::Pcx:
        return AV_CODEC_ID_PCX;
    case MediaFormat::Bmp:
        return AV_CODEC_ID_BMP;
    case MediaFormat::Tga:
        return AV_CODEC_ID_TARGA;
    case MediaFormat::Png:
        return AV_CODEC_ID_PNG;
    case MediaFormat::Jpeg:
        return AV_CODEC_ID_MJPEG;
    default:
        return AV_CODEC_ID_NONE;
    }
}

// "GIF", "JPEG": the format's name as a reader knows it.
std::string Shown(MediaFormat format) {
    std::string name(MediaType::FormatName(format));
    for (char& c : name) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return name;
}

MediaOutcome Memory() {
    return MediaOutcome::Failed(MediaOutcome::Kind::Memory, "Out of memory.");
}

// The block's picture as its decoder gives it: the size and pixel format
// its stream tells, and for a paletted picture its colours.
// JPEG's quantiser scale: 2 keeps a picture close to what was given.
constexpr int JpegQuantiser = 2;

// What the new picture must match. Colours is filled only when the block's frame is indexed, and
// RunLength is set only for TGA.
struct BlockPicture {
    int Width = 0;
    int Height = 0;
    AVPixelFormat PixelFormat = AV_PIX_FMT_NONE;
    std::array<uint32_t, 256> Colours{};
    bool RunLength = false; // TGA: the image types 9 to 11
};

// Opens the block twice: with a demuxer for the pixel format the stream declares, then with a
// VideoDecoder for the first frame. The declared format matters because the decoder's frame tells
// only indexed or RGBA, and so would not show, say, a JPEG's subsampled format.
MediaOutcome ReadBlockPicture(const BlockBytes& block, MediaFormat format, BlockPicture& picture) {
    std::unique_ptr<Demuxer> demuxer;
    MediaOutcome outcome = Demuxer::Open(block, format, demuxer);
    if (!outcome.IsDone()) {
        return outcome;
    }
    const int stream =
        av_find_best_stream(demuxer->Context(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Damaged, "The block holds no picture.");
    }
    const AVCodecParameters* parameters = demuxer->Context()->streams[stream]->codecpar;
    picture.PixelFormat = static_cast<AVPixelFormat>(parameters->format);
    // The decoder's frame tells the size and the colours; the stream's
    // parameters may leave the pixel format unset.
    std::unique_ptr<VideoDecoder> decoder;
    outcome = VideoDecoder::Open(block, format, decoder);
    if (!outcome.IsDone()) {
        return outcome;
    }
    VideoFrame frame;
    outcome = decoder->Next(frame);
    if (outcome.IsEnd()) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Damaged, "The picture holds no frame.");
    }
    if (!outcome.IsDone()) {
        return outcome;
    }
    picture.Width = frame.Width;
    picture.Height = frame.Height;
    // An indexed frame settles the format as PAL8, whatever the stream declared. For an RGBA
    // frame, a stream format that is unset or PAL8 is of no use, as there are no colours to go
    // with it, so RGBA stands in. Any other declared format is kept.
    if (frame.PixelLayout == VideoFrame::Layout::Indexed8) {
        picture.PixelFormat = AV_PIX_FMT_PAL8;
        picture.Colours = frame.Colours;
    } else if (picture.PixelFormat == AV_PIX_FMT_NONE || picture.PixelFormat == AV_PIX_FMT_PAL8) {
        picture.PixelFormat = AV_PIX_FMT_RGBA;
    }
    if (format == MediaFormat::Tga) {
        unsigned char head[3] = {};
        // The third byte of a TGA header is its image type: 10 is run-length coded true colour, 2
        // the same uncompressed. If three bytes cannot be read, the picture counts as
        // uncompressed.
        picture.RunLength = block.ReadAt(0, head, 3) == 3 && head[2] >= 9 && head[2] <= 11;
    }
    return MediaOutcome::Done();
}

// The picture's pixels as red, green, blue, alpha.
std::vector<uint8_t> Rgba(const VideoFrame& picture) {
    if (picture.PixelLayout == VideoFrame::Layout::Rgba32) {
        return picture.Pixels;
    }
    // An indexed picture has one byte a pixel, so the result is four times as long. The table's
    // 0xAARRGGBB is taken apart into red, green, blue, alpha, with the alpha from the top byte
    // moved to the end.
    std::vector<uint8_t> rgba(picture.Pixels.size() * 4);
    for (std::size_t i = 0; i < picture.Pixels.size(); ++i) {
        const uint32_t colour = picture.Colours[picture.Pixels[i]];
        rgba[4 * i] = static_cast<uint8_t>(colour >> 16);
        rgba[4 * i + 1] = static_cast<uint8_t>(colour >> 8);
        rgba[4 * i + 2] = static_cast<uint8_t>(colour);
        rgba[4 * i + 3] = static_cast<uint8_t>(colour >> 24);
    }
    return rgba;
}

// frame's PAL8 plane: the block's colours, and each pixel the nearest of
// them; a picture indexed into the same colours keeps its indices.
void FillIndexed(const VideoFrame& picture, const std::array<uint32_t, 256>& colours,
                 AVFrame& frame) {
    // In a PAL8 frame data[1] is the table of 256 native 32-bit values, 0xAARRGGBB, the same
    // layout as Colours.
    std::memcpy(frame.data[1], colours.data(), 256 * sizeof(uint32_t));
    // With equal tables the indices are copied as they are. A search would send a pixel to the
    // first of two entries with the same colour, and so change indices where the palette has
    // duplicates.
    const bool sameColours =
        picture.PixelLayout == VideoFrame::Layout::Indexed8 && picture.Colours == colours;
    NearestPalette nearest(colours);
    for (int y = 0; y < picture.Height; ++y) {
        // Rows are stepped by linesize, since FFmpeg may pad them beyond the picture's width; the
        // source rows are packed.
        uint8_t* row = frame.data[0] + static_cast<std::ptrdiff_t>(y) * frame.linesize[0];
        for (int x = 0; x < picture.Width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * picture.Width + x;
            if (sameColours) {
                row[x] = picture.Pixels[i];
                continue;
            }
            uint32_t colour = 0;
            if (picture.PixelLayout == VideoFrame::Layout::Indexed8) {
                colour = picture.Colours[picture.Pixels[i]];
            } else {
                const uint8_t* p = picture.Pixels.data() + 4 * i;
                // Packs the bytes into the palette's 0xAARRGGBB order, as NearestPalette compares
                // byte by byte. Red 16, green 32, blue 48, alpha 255 gives 0xFF102030.
                colour = static_cast<uint32_t>(p[3]) << 24 | p[0] << 16 | p[1] << 8 | p[2];
            }
            row[x] = nearest.IndexOf(colour);
        }
    }
}

// Converts the pixels into the frame's format without resizing: the source and target sizes given
// to swscale are the same. The frame's format must be set and its buffers allocated before the
// call.
MediaOutcome FillConverted(const VideoFrame& picture, AVFrame& frame) {
    const std::vector<uint8_t> rgba = Rgba(picture);
    // Every pixel as it is, but for the colour planes of fewer samples (a
    // JPEG's 4:2:0), which are filtered.
    const AVPixFmtDescriptor* target =
        av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
    const bool subsampled =
        target != nullptr && (target->log2_chroma_w > 0 || target->log2_chroma_h > 0);
    std::unique_ptr<SwsContext, ScalerDeleter> scaler(
        sws_getContext(picture.Width, picture.Height, AV_PIX_FMT_RGBA, picture.Width,
                       picture.Height, static_cast<AVPixelFormat>(frame.format),
                       (subsampled ? SWS_BICUBIC : SWS_POINT) | SWS_ACCURATE_RND | SWS_BITEXACT,
                       nullptr, nullptr, nullptr));
    if (!scaler) {
        return MediaOutcome::Failed(
            MediaOutcome::Kind::Unsupported,
            std::string("The picture cannot be converted to ") +
                av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame.format)) + " pixels.");
    }
    const uint8_t* planes[4] = {rgba.data(), nullptr, nullptr, nullptr};
    // The source is one packed plane, so a row is four bytes a pixel: 320 pixels make a stride of
    // 1280.
    const int strides[4] = {picture.Width * 4, 0, 0, 0};
    sws_scale(scaler.get(), planes, strides, 0, picture.Height, frame.data, frame.linesize);
    return MediaOutcome::Done();
}

} // namespace

bool PictureEncoder::Writes(MediaFormat format) {
    const AVCodecID id = EncoderOf(format);
    // The answer also depends on the FFmpeg library in use, which may have been built without a
    // given encoder.
    return id != AV_CODEC_ID_NONE && avcodec_find_encoder(id) != nullptr;
}

MediaOutcome PictureEncoder::Encode(const BlockBytes& block, MediaFormat format,
                                    const VideoFrame& picture, std::string& encoded) {
    AvError::QuietLog();
    const AVCodecID id = EncoderOf(format);
    const AVCodec* codec = id != AV_CODEC_ID_NONE ? avcodec_find_encoder(id) : nullptr;
    if (codec == nullptr) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Unsupported,
                                    "FFmpeg cannot write " + Shown(format) + " pictures.");
    }
    BlockPicture target;
    MediaOutcome outcome = ReadBlockPicture(block, format, target);
    if (!outcome.IsDone()) {
        return outcome;
    }
    // The picture is never scaled to fit; a different size is refused before any encoder is set
    // up.
    if (picture.Width != target.Width || picture.Height != target.Height) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Range,
                                    "The picture is " + std::to_string(picture.Width) + " x " +
                                        std::to_string(picture.Height) +
                                        " pixels, the block's is " + std::to_string(target.Width) +
                                        " x " + std::to_string(target.Height) + ".");
    }
    AVPixelFormat pixels = target.PixelFormat;
    bool written = false;
    // The encoder's list of pixel formats ends with AV_PIX_FMT_NONE. If the block's own format is
    // in it, it is used unchanged.
    for (const AVPixelFormat* each = codec->pix_fmts; each != nullptr && *each != AV_PIX_FMT_NONE;
         ++each) {
        written = written || *each == pixels;
    }
    if (!written) {
        const AVPixFmtDescriptor* description = av_pix_fmt_desc_get(pixels);
        const bool alpha =
            description != nullptr && (description->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
        // Otherwise FFmpeg picks the listed format that loses least, told whether alpha counts.
        // PAL8 is not accepted from this choice, since target.Colours may hold no palette; 32-bit
        // BGRA or 24-bit BGR takes its place.
        pixels = avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, pixels, alpha ? 1 : 0, nullptr);
        if (pixels == AV_PIX_FMT_NONE || pixels == AV_PIX_FMT_PAL8) {
            pixels = alpha ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
        }
    }

    std::unique_ptr<AVCodecContext, CodecDeleter> context(avcodec_alloc_context3(codec));
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    if (!context || !frame || !packet) {
        return Memory();
    }
    context->width = picture.Width;
    context->height = picture.Height;
    context->pix_fmt = pixels;
    // avcodec_open2 refuses a video encoder without a time base, even for a single picture; the
    // rate itself has no bearing on the pixels.
    context->time_base = AVRational{1, 25};
    context->flags |= AV_CODEC_FLAG_BITEXACT;
    if (format == MediaFormat::Jpeg) {
        // A fixed, fine quantiser rather than a bit rate for one picture.
        context->flags |= AV_CODEC_FLAG_QSCALE;
        // FFmpeg counts quality in lambda units, so the quantiser is multiplied by FF_QP2LAMBDA.
        // The same value is copied to the frame below.
        context->global_quality = FF_QP2LAMBDA * JpegQuantiser;
        context->color_range = AVCOL_RANGE_JPEG;
    }
    AVDictionary* options = nullptr;
    if (format == MediaFormat::Tga) {
        // Keeps a TGA block in its own packing: run-length coded if it was, plain if not.
        av_dict_set_int(&options, "rle", target.RunLength ? 1 : 0, 0);
    }
    int result = avcodec_open2(context.get(), codec, &options);
    // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed here,
    // before the result is checked, on success and failure alike.
    av_dict_free(&options);
    if (result < 0) {
        return AvError::Outcome(result);
    }
    frame->width = picture.Width;
    frame->height = picture.Height;
    frame->format = pixels;
    // The width, height and format must be set first, as FFmpeg works out the planes from them. An
    // alignment of 0 lets it choose one for the processor.
    result = av_frame_get_buffer(frame.get(), 0);
    if (result < 0) {
        return AvError::Outcome(result);
    }
    if (pixels == AV_PIX_FMT_PAL8) {
        FillIndexed(picture, target.Colours, *frame);
    } else {
        outcome = FillConverted(picture, *frame);
        if (!outcome.IsDone()) {
            return outcome;
        }
    }
    // With the fixed quantiser the encoder takes its quality from the frame, not only from the
    // context.
    frame->quality = context->global_quality;
    result = avcodec_send_frame(context.get(), frame.get());
    if (result >= 0) {
        // A null frame tells the encoder that no more will come, so it gives out what it holds and
        // then reports AVERROR_EOF.
        result = avcodec_send_frame(context.get(), nullptr);
    }
    if (result < 0) {
        return AvError::Outcome(result);
    }
    encoded.clear();
    while ((result = avcodec_receive_packet(context.get(), packet.get())) >= 0) {
        // The limit is tested before the append, so the string never grows past it.
        if (static_cast<int64_t>(encoded.size()) + packet->size > MediaLimits::MaxDecodedBytes) {
            return MediaOutcome::Failed(MediaOutcome::Kind::Limit,
                                        "The encoded picture is more than 256 MiB.");
        }
        encoded.append(reinterpret_cast<const char*>(packet->data),
                       static_cast<std::size_t>(packet->size));
        av_packet_unref(packet.get());
    }
    // After the drain, AVERROR_EOF is the one good way out of the loop; any other code is a real
    // failure, even if packets were already collected.
    if (result != AVERROR_EOF) {
        return AvError::Outcome(result);
    }
    if (encoded.empty()) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Decoder, "The encoder gave no picture.");
    }
    return MediaOutcome::Done();
}

} // namespace korvex::media
