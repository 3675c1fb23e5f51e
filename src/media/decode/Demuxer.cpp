/*
 * Opens a block of bytes as an FFmpeg input with no file behind it. Open checks the format, the
 * head and the size, then builds the I/O context and the format context, opens the input and reads
 * the stream parameters. While FFmpeg works, it calls back into Read and Seek, which share
 * position_, and into Interrupted, which looks at the cancel flag. The callbacks hold the
 * Demuxer's address, so the object has to stay where it is for as long as its contexts live.
 */
#include "media/decode/Demuxer.h"

#include "media/AvError.h"
#include "media/MediaLimits.h"
#include "media/identify/MediaIdentity.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

#include <cstdio>
#include <vector>

namespace korvex::media {

namespace {

// FFmpeg's demuxer for each format; TGA has none of its own and goes
// through the image pipe with the codec named.
const char* DemuxerName(MediaFormat format) {
    switch (format) {
    case MediaFormat::Smacker:
        return "smk";
    case MediaFormat::Wav:
        return "wav";
    case MediaFormat::Voc:
        return "voc";
    case MediaFormat::Ogg:
        return "ogg";
    case MediaFormat::WestwoodAud:
        return "wsaud";
    case MediaFormat::Mp3:
        return "mp3";
    case MediaFormat::Flac:
        return "flac";
    case MediaFormat::Png:
        return "png_pipe";
    case MediaFormat::Bmp:
        return "bmp_pipe";
    case MediaFormat::Gif:
        return "gif";
    case MediaFormat::Jpeg:
        return "jpeg_pipe";
    case MediaFormat::Pcx:
        return "pcx_pipe";
    case MediaFormat::Tga:
        return "image2pipe";
    default:
        return nullptr;
    }
}

} // namespace

// The input is closed first, as it may still use io_. With custom I/O FFmpeg leaves io_ to its
// owner. The buffer is taken from io_ because FFmpeg may have replaced the one given in Open, and
// avio_context_free does not free it.
Demuxer::~Demuxer() {
    if (context_ != nullptr) {
        avformat_close_input(&context_);
    }
    if (io_ != nullptr) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
}

int Demuxer::Read(void* opaque, uint8_t* buffer, int size) {
    auto* self = static_cast<Demuxer*>(opaque);
    if (self->Cancelled()) {
        return AVERROR_EXIT;
    }
    // A negative result is taken as a negated errno value: -5 becomes AVERROR(5).
    const int64_t got = self->bytes_.ReadAt(self->position_, buffer, size);
    if (got < 0) {
        return AVERROR(static_cast<int>(-got));
    }
    // FFmpeg expects a read callback to report the end as AVERROR_EOF, not as 0 bytes.
    if (got == 0) {
        return AVERROR_EOF;
    }
    self->position_ += got;
    return static_cast<int>(got);
}

int64_t Demuxer::Seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<Demuxer*>(opaque);
    const int64_t size = self->bytes_.Size();
    // AVSEEK_FORCE is a flag added to whence; left in, it would keep the cases below from
    // matching.
    whence &= ~AVSEEK_FORCE;
    int64_t target = 0;
    switch (whence) {
    case AVSEEK_SIZE:
        return size;
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = self->position_ + offset;
        break;
    case SEEK_END:
        target = size + offset;
        break;
    default:
        return AVERROR(EINVAL);
    }
    // The end itself is a valid place, where the next read gives AVERROR_EOF. In a block of 100
    // bytes, SEEK_END with -10 moves to 90; SEEK_CUR with 20 from there asks for 110 and fails,
    // leaving position_ at 90.
    if (target < 0 || target > size) {
        return AVERROR(EINVAL);
    }
    self->position_ = target;
    return target;
}

int Demuxer::Interrupted(void* opaque) {
    return static_cast<Demuxer*>(opaque)->Cancelled() ? 1 : 0;
}

MediaOutcome Demuxer::Open(const BlockBytes& bytes, MediaFormat format,
                           std::unique_ptr<Demuxer>& demuxer,
                           std::shared_ptr<std::atomic<bool>> cancel) {
    AvError::QuietLog();
    const char* name = DemuxerName(format);
    const AVInputFormat* input = name != nullptr ? av_find_input_format(name) : nullptr;
    if (input == nullptr) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Unsupported,
                                    "The block's format cannot be decoded.");
    }
    // What the header claims is checked before FFmpeg allocates for it (its
    // Smacker demuxer takes a table of every frame the header counts).
    unsigned char head[MediaIdentity::HeadSize];
    const int64_t got = bytes.ReadAt(0, head, sizeof head);
    if (got < 0) {
        return AvError::Outcome(AVERROR(static_cast<int>(-got)));
    }
    const MediaIdentity identity =
        MediaIdentity::OfHead(head, static_cast<std::size_t>(got), bytes.Size(), "");
    // A refusal counts only when the head was recognised as the format asked for; otherwise FFmpeg
    // tries the block with the demuxer chosen above.
    if (identity.Format == format && !identity.Refused.IsDone()) {
        return identity.Refused;
    }
    // The constructor is private, so make_unique cannot reach it. From here on an early return
    // frees io_ through the destructor.
    std::unique_ptr<Demuxer> opened(new Demuxer());
    opened->bytes_ = bytes;
    opened->format_ = format;
    // Without a caller's flag the demuxer gets its own, so cancelled_ is not null once Open has
    // handed it over.
    opened->cancelled_ =
        cancel != nullptr ? std::move(cancel) : std::make_shared<std::atomic<bool>>(false);

    auto* buffer = static_cast<unsigned char*>(av_malloc(BufferSize));
    if (buffer == nullptr) {
        return AvError::Outcome(AVERROR(ENOMEM));
    }
    opened->io_ = avio_alloc_context(buffer, BufferSize, 0, opened.get(), &Demuxer::Read, nullptr,
                                     &Demuxer::Seek);
    // The buffer belongs to io_ only once that exists, so on this path it is freed by hand.
    if (opened->io_ == nullptr) {
        av_free(buffer);
        return AvError::Outcome(AVERROR(ENOMEM));
    }
    AVFormatContext* context = avformat_alloc_context();
    if (context == nullptr) {
        return AvError::Outcome(AVERROR(ENOMEM));
    }
    context->pb = opened->io_;
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    context->interrupt_callback.callback = &Demuxer::Interrupted;
    context->interrupt_callback.opaque = opened.get();

    AVDictionary* options = nullptr;
    // GIF is left out because it has a demuxer of its own, not an image pipe. The context is freed
    // by hand here, as opened does not hold it yet.
    if (MediaType::KindOf(format) == MediaKind::Picture && format != MediaFormat::Gif &&
        bytes.Size() > MediaLimits::MaxDecodedBytes) {
        // The image pipes read the whole block as the one picture's packet.
        avformat_free_context(context);
        return MediaOutcome::Failed(MediaOutcome::Kind::Limit, "The picture's " +
                                                                   std::to_string(bytes.Size()) +
                                                                   " bytes are more than 256 MiB.");
    }
    if (format == MediaFormat::Tga) {
        // TGA has no probe of its own in the image pipe: the codec is named.
        context->video_codec_id = AV_CODEC_ID_TARGA;
    }
    int result = avformat_open_input(&context, nullptr, input, &options);
    av_dict_free(&options);
    if (result < 0) {
        return AvError::Outcome(result); // avformat_open_input freed the context
    }
    // Stored only after the open succeeded: a failed open has already freed the context, and the
    // destructor would close it again.
    opened->context_ = context;

    // The decoders that reading the parameters opens allocate no picture
    // past the limit.
    std::vector<AVDictionary*> perStream(context->nb_streams, nullptr);
    // avformat_find_stream_info expects one dictionary for each stream present. It may replace the
    // entries with the options left unused, so they are freed after the call whether or not it
    // succeeded.
    for (AVDictionary*& each : perStream) {
        av_dict_set_int(&each, "max_pixels", MediaLimits::MaxPixels, 0);
        av_dict_set_int(&each, "threads", 1, 0);
    }
    result = avformat_find_stream_info(context, perStream.empty() ? nullptr : perStream.data());
    for (AVDictionary*& each : perStream) {
        av_dict_free(&each);
    }
    if (result < 0) {
        return AvError::Outcome(result);
    }
    // The caller's pointer changes only here, so a failed Open leaves it as it was.
    demuxer = std::move(opened);
    return MediaOutcome::Done();
}

} // namespace korvex::media
