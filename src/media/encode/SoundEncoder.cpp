/*
 * Encodes 16-bit sound into the container, codec, rate and channel count of an existing block. The
 * block is demuxed only for its stream's parameters; an encoder and a muxer are set up from them,
 * the muxer writing into a growing string. All samples are converted at once into a FIFO, cut into
 * frames of the encoder's size, and the packets go straight to the muxer. The order is fixed: open
 * the encoder, write the header, send the frames, drain, write the trailer, flush, and only then
 * take the bytes.
 */
#include "media/encode/SoundEncoder.h"

#include "media/AvError.h"
#include "media/AvHandles.h"
#include "media/MediaLimits.h"
#include "media/decode/Demuxer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace korvex::media {

namespace {

struct ResamplerDeleter {
    void operator()(SwrContext* resampler) const { swr_free(&resampler); }
};
struct FifoDeleter {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};

// The one table of writable formats: Writes and Encode both ask it, so a format added here is
// offered and encoded alike. Null means the format cannot be written.
const char* MuxerOf(MediaFormat format) {
    switch (format) {
    case MediaFormat::Wav:
        return "wav";
    case MediaFormat::Voc:
        return "voc";
    case MediaFormat::WestwoodAud:
        return "wsaud";
    default:
        return nullptr;
    }
}

MediaOutcome Memory() {
    return MediaOutcome::Failed(MediaOutcome::Kind::Memory, "Out of memory.");
}

MediaOutcome TooLarge() {
    return MediaOutcome::Failed(MediaOutcome::Kind::Limit,
                                "The encoded sound is more than 256 MiB.");
}

// A file in memory that a muxer writes and seeks in (the WAV and AUD
// muxers go back to their headers' sizes at the end), refused past the
// media limit.
class MemoryFile {
public:
    // FFmpeg may replace the buffer given at creation, so the one freed is whatever io_ holds now.
    // It must go first, while io_ can still be read, as avio_context_free frees only the context.
    ~MemoryFile() {
        if (io_ != nullptr) {
            av_freep(&io_->buffer);
            avio_context_free(&io_);
        }
    }

    // The context keeps this object's address for its callbacks, so the object must not move once
    // it is open. If the context cannot be made, the buffer still belongs to this method and is
    // freed here; null is returned in both failures.
    AVIOContext* Open() {
        auto* buffer = static_cast<unsigned char*>(av_malloc(BufferSize));
        if (buffer == nullptr) {
            return nullptr;
        }
        io_ = avio_alloc_context(buffer, BufferSize, 1, this, nullptr, &MemoryFile::Write,
                                 &MemoryFile::Seek);
        if (io_ == nullptr) {
            av_free(buffer);
        }
        return io_;
    }

    bool Over() const { return over_; }
    std::string& Bytes() { return bytes_; }

private:
    // Overwrites in place and grows the string only past its end: 4 bytes written at position 4 of
    // a 100-byte file leave it 100 bytes long. The limit is tested before growing, and over_ stays
    // set so that Encode can tell this refusal from other write errors.
    static int Write(void* opaque, uint8_t* data, int size) {
        auto* self = static_cast<MemoryFile*>(opaque);
        if (self->position_ + size > MediaLimits::MaxDecodedBytes) {
            self->over_ = true;
            return AVERROR(EFBIG);
        }
        const std::size_t end = static_cast<std::size_t>(self->position_) + size;
        if (self->bytes_.size() < end) {
            self->bytes_.resize(end);
        }
        std::memcpy(self->bytes_.data() + self->position_, data, static_cast<std::size_t>(size));
        self->position_ += size;
        return size;
    }

    // A size query answers without moving the position. A target past the end is allowed up to the
    // limit; a later Write then fills the gap with zeros through resize.
    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        auto* self = static_cast<MemoryFile*>(opaque);
        const int64_t size = static_cast<int64_t>(self->bytes_.size());
        int64_t target = 0;
        switch (whence & ~AVSEEK_FORCE) {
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
        if (target < 0 || target > MediaLimits::MaxDecodedBytes) {
            return AVERROR(EINVAL);
        }
        self->position_ = target;
        return target;
    }

    static constexpr int BufferSize = 32 * 1024;
    std::string bytes_;
    int64_t position_ = 0;
    bool over_ = false;
    AVIOContext* io_ = nullptr;
};

// The muxer's context, freed with its streams; the file is the caller's.
struct OutputDeleter {
    void operator()(AVFormatContext* context) const { avformat_free_context(context); }
};

// The block's sound stream as its container gives it.
struct BlockSound {
    AVCodecID Codec = AV_CODEC_ID_NONE;
    int SampleRate = 0;
    int Channels = 0;
    int BlockAlign = 0;
};

// Copies the values out because the parameters belong to the demuxer, which is destroyed on
// return. They are to be used only when the outcome is done.
MediaOutcome ReadBlockSound(const BlockBytes& block, MediaFormat format, BlockSound& sound) {
    std::unique_ptr<Demuxer> demuxer;
    const MediaOutcome opened = Demuxer::Open(block, format, demuxer);
    if (!opened.IsDone()) {
        return opened;
    }
    const int stream =
        av_find_best_stream(demuxer->Context(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream < 0) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Damaged, "The block holds no sound.");
    }
    const AVCodecParameters* parameters = demuxer->Context()->streams[stream]->codecpar;
    sound.Codec = parameters->codec_id;
    sound.SampleRate = parameters->sample_rate;
    sound.Channels = parameters->ch_layout.nb_channels;
    sound.BlockAlign = parameters->block_align;
    if (sound.SampleRate <= 0 || sound.Channels <= 0) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Damaged,
                                    "The block's sound tells no rate or channels.");
    }
    return MediaOutcome::Done();
}

// Sends frame (null to drain) and hands every packet the encoder gives to
// the muxer.
int EncodeAndWrite(AVCodecContext* encoder, AVFrame* frame, AVFormatContext* output,
                   AVPacket* packet) {
    int result = avcodec_send_frame(encoder, frame);
    if (result < 0) {
        return result;
    }
    while ((result = avcodec_receive_packet(encoder, packet)) >= 0) {
        // Timestamps leave the encoder in its own time base, but the muxer may have chosen another
        // for the stream when the header was written.
        av_packet_rescale_ts(packet, encoder->time_base, output->streams[0]->time_base);
        packet->stream_index = 0;
        result = av_write_frame(output, packet);
        av_packet_unref(packet);
        if (result < 0) {
            return result;
        }
    }
    // EAGAIN means the encoder wants another frame and AVERROR_EOF that it is drained; both end
    // the loop normally and count as success.
    return result == AVERROR(EAGAIN) || result == AVERROR_EOF ? 0 : result;
}

} // namespace

bool SoundEncoder::Writes(MediaFormat format) {
    return MuxerOf(format) != nullptr;
}

MediaOutcome SoundEncoder::Encode(const BlockBytes& block, MediaFormat format,
                                  const SoundChunk& sound, Encoded& encoded) {
    AvError::QuietLog();
    const char* muxer = MuxerOf(format);
    const AVOutputFormat* container =
        muxer != nullptr ? av_guess_format(muxer, nullptr, nullptr) : nullptr;
    if (container == nullptr) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Unsupported,
                                    "FFmpeg cannot write " +
                                        std::string(MediaType::FormatName(format)) + " sound.");
    }
    if (sound.Channels <= 0 || sound.SampleRate <= 0) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Damaged,
                                    "The sound tells no rate or channels.");
    }
    BlockSound target;
    MediaOutcome outcome = ReadBlockSound(block, format, target);
    if (!outcome.IsDone()) {
        return outcome;
    }
    const AVCodec* codec = avcodec_find_encoder(target.Codec);
    // The query answers 1 only when the container takes the codec; 0 and the negative answer for a
    // muxer that cannot tell are both refused.
    if (codec == nullptr ||
        avformat_query_codec(container, target.Codec, FF_COMPLIANCE_NORMAL) != 1) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Unsupported,
                                    std::string("FFmpeg cannot encode the block's ") +
                                        avcodec_get_name(target.Codec) + " sound.");
    }

    std::unique_ptr<AVCodecContext, CodecDeleter> encoder(avcodec_alloc_context3(codec));
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    if (!encoder || !frame || !packet) {
        return Memory();
    }
    encoder->sample_rate = target.SampleRate;
    av_channel_layout_default(&encoder->ch_layout, target.Channels);
    encoder->sample_fmt = codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    // One tick is one sample frame, which lets the frames' pts below be a plain running count of
    // samples.
    encoder->time_base = AVRational{1, target.SampleRate};
    encoder->flags |= AV_CODEC_FLAG_BITEXACT;
    if ((container->flags & AVFMT_GLOBALHEADER) != 0) {
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    AVDictionary* options = nullptr;
    if (target.BlockAlign >= 32 && target.BlockAlign <= 8192 &&
        av_opt_find(encoder->priv_data, "block_size", nullptr, 0, 0) != nullptr) {
        // The ADPCM of a WAV keeps the block's block size.
        av_dict_set_int(&options, "block_size", target.BlockAlign, 0);
    }
    int result = avcodec_open2(encoder.get(), codec, &options);
    av_dict_free(&options);
    if (result < 0) {
        return AvError::Outcome(result);
    }

    // Declared before output so that it is destroyed after it: the muxer's context points at this
    // file's I/O context until it is freed.
    MemoryFile file;
    AVFormatContext* opened = nullptr;
    result = avformat_alloc_output_context2(&opened, container, nullptr, nullptr);
    if (result < 0) {
        return AvError::Outcome(result);
    }
    std::unique_ptr<AVFormatContext, OutputDeleter> output(opened);
    output->pb = file.Open();
    if (output->pb == nullptr) {
        return Memory();
    }
    output->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_BITEXACT;
    AVStream* stream = avformat_new_stream(output.get(), nullptr);
    if (stream == nullptr) {
        return Memory();
    }
    // Must follow avcodec_open2, which fills in values such as the block align and extra data that
    // the header needs.
    result = avcodec_parameters_from_context(stream->codecpar, encoder.get());
    if (result < 0) {
        return AvError::Outcome(result);
    }
    stream->time_base = encoder->time_base;
    result = avformat_write_header(output.get(), nullptr);
    if (result < 0) {
        return file.Over() ? TooLarge() : AvError::Outcome(result);
    }

    // All of the sound in the encoder's sample format, rate and channels.
    AVChannelLayout from{};
    av_channel_layout_default(&from, sound.Channels);
    SwrContext* made = nullptr;
    result =
        swr_alloc_set_opts2(&made, &encoder->ch_layout, encoder->sample_fmt, encoder->sample_rate,
                            &from, AV_SAMPLE_FMT_S16, sound.SampleRate, 0, nullptr);
    av_channel_layout_uninit(&from);
    std::unique_ptr<SwrContext, ResamplerDeleter> resampler(made);
    if (result < 0 || (result = swr_init(resampler.get())) < 0) {
        return AvError::Outcome(result);
    }
    std::unique_ptr<AVAudioFifo, FifoDeleter> fifo(
        av_audio_fifo_alloc(encoder->sample_fmt, target.Channels, 4096));
    if (!fifo) {
        return Memory();
    }
    const int64_t frames = sound.Frames();
    // The rounded-up length at the new rate, with 256 frames to spare for what the resampler holds
    // back: 44100 frames from 44100 Hz to 22050 Hz give 22050 + 256 = 22306. Checking the byte
    // size first also keeps expected small enough for its casts to int below.
    const int64_t expected =
        av_rescale_rnd(frames, target.SampleRate, sound.SampleRate, AV_ROUND_UP) + 256;
    if (expected * target.Channels * av_get_bytes_per_sample(encoder->sample_fmt) >
        MediaLimits::MaxDecodedBytes) {
        return TooLarge();
    }
    {
        uint8_t** converted = nullptr;
        int lineSize = 0;
        result =
            av_samples_alloc_array_and_samples(&converted, &lineSize, target.Channels,
                                               static_cast<int>(expected), encoder->sample_fmt, 0);
        if (result < 0) {
            return AvError::Outcome(result);
        }
        const auto* input = reinterpret_cast<const uint8_t*>(sound.Samples.data());
        int got = swr_convert(resampler.get(), converted, static_cast<int>(expected), &input,
                              static_cast<int>(frames));
        int total = got;
        // Converted samples can stay inside the resampler, so it is called with no input until it
        // gives nothing more or the buffer is full. Each call writes behind the total frames
        // already there; step is a whole frame for interleaved samples and one sample for planar
        // ones.
        while (got > 0 && total < expected) {
            uint8_t* at[8] = {};
            const int planes = av_sample_fmt_is_planar(encoder->sample_fmt) ? target.Channels : 1;
            const int step =
                av_get_bytes_per_sample(encoder->sample_fmt) * (planes == 1 ? target.Channels : 1);
            for (int p = 0; p < planes && p < 8; ++p) {
                at[p] = converted[p] + static_cast<std::ptrdiff_t>(total) * step;
            }
            got = swr_convert(resampler.get(), at, static_cast<int>(expected) - total, nullptr, 0);
            total += got > 0 ? got : 0;
        }
        result = got < 0
                     ? got
                     : av_audio_fifo_write(fifo.get(), reinterpret_cast<void**>(converted), total);
        // The planes share one allocation that starts at converted[0]; the array of pointers is a
        // second one. Both are freed before the result is looked at, so an error does not leak
        // them.
        av_freep(&converted[0]);
        av_freep(&converted);
        if (result < 0) {
            return AvError::Outcome(result);
        }
    }

    // Frames of the encoder's size; the last one short where the encoder
    // takes that, padded with silence where it does not.
    const bool anySize =
        encoder->frame_size <= 0 || (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) != 0;
    // For an encoder with a fixed size of 1000, 2500 samples become frames of 1000, 1000 and 500;
    // the last is sent as 500 if shortLast holds and as 1000 with 500 of silence otherwise. An
    // encoder without a fixed size gets up to 4096 at a time.
    const int frameSize = anySize ? 4096 : encoder->frame_size;
    const bool shortLast = anySize || (codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;
    int64_t position = 0;
    while (av_audio_fifo_size(fifo.get()) > 0) {
        const int available = av_audio_fifo_size(fifo.get());
        const int take = std::min(available, frameSize);
        // The encoder may still hold a reference to the last frame's buffer, so each round lets go
        // of it and takes a new one rather than writing over it.
        av_frame_unref(frame.get());
        frame->nb_samples = take < frameSize && !shortLast ? frameSize : take;
        frame->format = encoder->sample_fmt;
        frame->sample_rate = encoder->sample_rate;
        result = av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout);
        if (result < 0 || (result = av_frame_get_buffer(frame.get(), 0)) < 0) {
            return AvError::Outcome(result);
        }
        if (take < frame->nb_samples) {
            av_samples_set_silence(frame->extended_data, take, frame->nb_samples - take,
                                   target.Channels, encoder->sample_fmt);
        }
        if (av_audio_fifo_read(fifo.get(), reinterpret_cast<void**>(frame->extended_data), take) <
            take) {
            return Memory();
        }
        frame->pts = position;
        position += frame->nb_samples;
        result = EncodeAndWrite(encoder.get(), frame.get(), output.get(), packet.get());
        if (result < 0) {
            return file.Over() ? TooLarge() : AvError::Outcome(result);
        }
    }
    // The null frame brings out the packets the encoder still holds; they must reach the muxer
    // before the trailer, which settles the sizes from what was written.
    result = EncodeAndWrite(encoder.get(), nullptr, output.get(), packet.get());
    if (result >= 0) {
        result = av_write_trailer(output.get());
    }
    // Up to 32 KiB may still sit in the I/O buffer. Flushing can itself pass the limit and returns
    // nothing, so Over is asked again afterwards.
    avio_flush(output->pb);
    if (result < 0 || file.Over()) {
        return file.Over() ? TooLarge() : AvError::Outcome(result);
    }
    // encoded is first touched here, so a failed call leaves it as it was.
    encoded.Bytes = std::move(file.Bytes());
    encoded.FromRate = sound.SampleRate;
    encoded.FromChannels = sound.Channels;
    encoded.ToRate = target.SampleRate;
    encoded.ToChannels = target.Channels;
    encoded.Resampled = sound.SampleRate != target.SampleRate || sound.Channels != target.Channels;
    return MediaOutcome::Done();
}

} // namespace korvex::media
