/*
 * Decodes one sound track into 16-bit interleaved chunks, each labelled with the position of its
 * first sample frame. Open runs Start, which opens the demuxer, picks the stream and checks its
 * claims; Next then alternates between taking frames from the codec and feeding it packets, and
 * passes each frame through Convert. Convert keeps position_ in step with the samples given out
 * and drops those before dropUntil_. Seek tries SeekInStream first, which decodes one chunk ahead
 * into primed_ to prove where it landed, and otherwise runs Start again and lets the dropping do
 * the work. Calls other than Cancel share this state without a lock, so they belong on one thread.
 */
#include "media/decode/SoundDecoder.h"

#include "media/AvError.h"
#include "media/MediaLimits.h"
#include "media/decode/PacketFeed.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <string>

namespace korvex::media {

SoundDecoder::~SoundDecoder() {
    Release();
}

// The FFmpeg calls set the pointers they free to null, so a second call is harmless, and Next can
// tell from a null codec_ that nothing is open.
void SoundDecoder::Release() {
    swr_free(&resampler_);
    av_packet_free(&packet_);
    av_frame_free(&decoded_);
    avcodec_free_context(&codec_);
    demuxer_.reset();
}

MediaOutcome SoundDecoder::Open(const BlockBytes& bytes, MediaFormat format, int track,
                                std::unique_ptr<SoundDecoder>& decoder) {
    // The constructor is private, which std::make_unique cannot reach. The caller's pointer is set
    // only after Start succeeds; on a failure the destructor frees whatever Start had already
    // opened.
    std::unique_ptr<SoundDecoder> opened(new SoundDecoder());
    opened->bytes_ = bytes;
    opened->format_ = format;
    opened->track_ = track;
    const MediaOutcome started = opened->Start();
    if (!started.IsDone()) {
        return started;
    }
    decoder = std::move(opened);
    return MediaOutcome::Done();
}

// Serves both the first opening and a later restart by Seek, so it frees the old state and resets
// the position, the draining flags and the primed chunk before opening again. cancelled_ is left
// as it is, so a cancel outlasts a reopening.
MediaOutcome SoundDecoder::Start() {
    Release();
    draining_ = false;
    flushed_ = false;
    position_ = 0;
    dropUntil_ = 0;
    packetsDecoded_ = 0;
    primed_.reset();
    MediaOutcome opened = Demuxer::Open(bytes_, format_, demuxer_, cancelled_);
    if (!opened.IsDone()) {
        return opened;
    }
    AVFormatContext* context = demuxer_->Context();
    info_ = {};
    stream_ = -1;
    // track_ counts sound streams only: with the streams video, sound, sound, track 1 is stream 2.
    // The loop goes on after the match so that info_.Tracks covers the whole block.
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        if (context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            if (info_.Tracks == track_) {
                stream_ = static_cast<int>(i);
            }
            ++info_.Tracks;
        }
    }
    if (stream_ < 0) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Range,
                                    info_.Tracks == 0 ? "The block holds no sound."
                                                      : "The block has no sound track " +
                                                            std::to_string(track_ + 1) + ".");
    }
    // The demuxer may skip the packets of discarded streams, which spares reading data nobody
    // decodes.
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        context->streams[i]->discard =
            static_cast<int>(i) == stream_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    const AVStream* stream = context->streams[stream_];
    const AVCodecParameters* parameters = stream->codecpar;
    // The rate and the channel count are divisors and buffer factors later on, so zero or less is
    // refused here, before anything is sized by them.
    if (parameters->sample_rate <= 0 || parameters->ch_layout.nb_channels <= 0 ||
        parameters->ch_layout.nb_channels > 64) {
        return MediaOutcome::Failed(
            MediaOutcome::Kind::Damaged,
            "The sound has " + std::to_string(parameters->ch_layout.nb_channels) + " channels at " +
                std::to_string(parameters->sample_rate) + " samples a second.");
    }
    info_.SampleRate = parameters->sample_rate;
    info_.Channels = parameters->ch_layout.nb_channels;
    double duration = 0;
    // The stream's own duration comes first. The container's is used only when it was not
    // estimated from the bit rate, as such a guess could make Seek refuse a time that exists.
    // Otherwise the duration stays 0, which means unknown.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        duration = stream->duration * av_q2d(stream->time_base);
    } else if (context->duration != AV_NOPTS_VALUE && context->duration > 0 &&
               context->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
        duration = context->duration / static_cast<double>(AV_TIME_BASE);
    }
    // Compared as doubles, so a huge claimed duration cannot overflow an integer. An unknown
    // duration of 0 passes.
    if (duration * info_.SampleRate >
        static_cast<double>(bytes_.Size()) * MediaLimits::MaxSamplesPerByte) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Limit,
                                    "The sound claims " + std::to_string(std::llround(duration)) +
                                        " seconds, more than its " + std::to_string(bytes_.Size()) +
                                        " bytes can hold.");
    }
    info_.Duration = duration;

    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (codec == nullptr) {
        return AvError::Outcome(AVERROR_DECODER_NOT_FOUND);
    }
    return PacketFeed::OpenDecoder(codec, stream, 0, codec_, decoded_, packet_);
}

// Converts one decoded frame, or with a null source draws out what the resampler still holds. The
// samples replace those in chunk, which may come back empty when all were dropped or none were
// ready; Next then goes on to the next frame.
MediaOutcome SoundDecoder::Convert(const AVFrame* source, SoundChunk& chunk) {
    chunk.Channels = info_.Channels;
    chunk.SampleRate = info_.SampleRate;
    chunk.Samples.clear();
    // The resampler is made from the first frame rather than in Start, because the sample format
    // is taken from the frame itself. After SeekInStream frees it, it is made anew here.
    if (resampler_ == nullptr) {
        if (source == nullptr) {
            return MediaOutcome::Done();
        }
        AVChannelLayout layout{};
        if (source->ch_layout.nb_channels != info_.Channels ||
            av_channel_layout_copy(&layout, &source->ch_layout) < 0) {
            return MediaOutcome::Failed(MediaOutcome::Kind::Damaged,
                                        "The sound changes its channels.");
        }
        // The layout and the rate are the same on both sides, so only the sample format changes,
        // for example planar float to interleaved 16-bit.
        const int result = swr_alloc_set_opts2(
            &resampler_, &layout, AV_SAMPLE_FMT_S16, source->sample_rate, &layout,
            static_cast<AVSampleFormat>(source->format), source->sample_rate, 0, nullptr);
        // The resampler keeps its own copy of the layout, so this one is released whether or not
        // the call succeeded.
        av_channel_layout_uninit(&layout);
        if (result < 0) {
            return AvError::Outcome(result);
        }
        const int initialised = swr_init(resampler_);
        if (initialised < 0) {
            return AvError::Outcome(initialised);
        }
    }
    // The resampler was set up for one rate and channel count, and positions are counted at
    // info_.SampleRate, so a frame that differs from either cannot be converted.
    if (source != nullptr && (source->sample_rate != info_.SampleRate ||
                              source->ch_layout.nb_channels != info_.Channels)) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Damaged,
                                    "The sound changes its rate or channels.");
    }
    const int inputFrames = source != nullptr ? source->nb_samples : 0;
    // An upper bound that includes samples the resampler has buffered, so it can exceed
    // inputFrames. The buffer is sized by it here and cut to the real count after the conversion.
    const int room = swr_get_out_samples(resampler_, inputFrames);
    if (room < 0) {
        return AvError::Outcome(room);
    }
    // Widened to 64 bits before multiplying, as room times channels times 2 bytes could overflow
    // an int.
    if (static_cast<int64_t>(room) * info_.Channels * 2 > MediaLimits::MaxDecodedBytes) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Limit,
                                    "A piece of the sound is more than 256 MiB.");
    }
    chunk.Samples.resize(static_cast<std::size_t>(room) * info_.Channels);
    // Interleaved output has a single plane, so one pointer is enough.
    uint8_t* output[1] = {reinterpret_cast<uint8_t*>(chunk.Samples.data())};
    const int converted = swr_convert(
        resampler_, output, room,
        source != nullptr ? const_cast<const uint8_t**>(source->extended_data) : nullptr,
        inputFrames);
    if (converted < 0) {
        return AvError::Outcome(converted);
    }
    chunk.Samples.resize(static_cast<std::size_t>(converted) * info_.Channels);
    // Reached after a seek by time, when the first frame's timestamp has to tell the position.
    // With a time base of 1/1000, a start of 0 and 44100 samples a second, a pts of 1500 gives
    // sample frame 66150. Later frames count on from there.
    if (position_ == UnknownPosition) {
        if (source == nullptr || source->pts == AV_NOPTS_VALUE) {
            return MediaOutcome::Done(); // the caller finds the position unknown
        }
        const AVStream* stream = demuxer_->Context()->streams[stream_];
        const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        position_ =
            av_rescale_q(source->pts - start, stream->time_base, AVRational{1, info_.SampleRate});
    }
    chunk.FirstFrame = position_;
    // Advanced by all the converted samples, before any are dropped, because position_ follows the
    // decoder and not what the caller receives.
    position_ += converted;
    // Samples before a seek's target are dropped.
    if (dropUntil_ > chunk.FirstFrame) {
        // With a target of 5000 and a chunk of 1152 frames from 4096, 904 are dropped and 248
        // remain, starting at 5000. A chunk that ends before the target is emptied whole.
        const int64_t drop = std::min<int64_t>(dropUntil_ - chunk.FirstFrame, converted);
        chunk.Samples.erase(chunk.Samples.begin(),
                            chunk.Samples.begin() +
                                static_cast<std::ptrdiff_t>(drop) * info_.Channels);
        chunk.FirstFrame += drop;
    }
    return MediaOutcome::Done();
}

MediaOutcome SoundDecoder::Next(SoundChunk& chunk) {
    if (codec_ == nullptr) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Damaged, "The sound is not open.");
    }
    // This chunk was already decoded by SeekInStream, and position_ lies behind it, so it has to
    // go out before anything new is decoded.
    if (primed_) {
        chunk = std::move(*primed_);
        primed_.reset();
        return MediaOutcome::Done();
    }
    AVFormatContext* context = demuxer_->Context();
    for (;;) {
        if (cancelled_->load()) {
            return MediaOutcome::Cancelled();
        }
        // Asked before feeding, since one packet may yield several frames and the decoder may hold
        // frames back. Only EAGAIN leads on to a new packet.
        int result = avcodec_receive_frame(codec_, decoded_);
        if (result == 0) {
            const MediaOutcome converted = Convert(decoded_, chunk);
            av_frame_unref(decoded_);
            if (!converted.IsDone() || !chunk.Samples.empty()) {
                return converted;
            }
            continue;
        }
        if (result == AVERROR_EOF) {
            // The resampler may still hold samples when the codec is empty. flushed_ makes sure
            // they are drawn out once, so the call after that gives the end.
            if (!flushed_ && resampler_ != nullptr) {
                flushed_ = true;
                const MediaOutcome converted = Convert(nullptr, chunk);
                if (!converted.IsDone() || !chunk.Samples.empty()) {
                    return converted;
                }
            }
            return MediaOutcome::Ended();
        }
        if (result != AVERROR(EAGAIN)) {
            return AvError::Outcome(result);
        }
        // No packets are left to send, so asking again would loop forever.
        if (draining_) {
            return MediaOutcome::Ended();
        }
        const MediaOutcome fed =
            PacketFeed::Next(context, codec_, packet_, stream_, draining_, &packetsDecoded_);
        if (!fed.IsDone()) {
            return fed;
        }
    }
}

MediaOutcome SoundDecoder::ReadAll(SoundChunk& all) {
    all = {};
    all.Channels = info_.Channels;
    all.SampleRate = info_.SampleRate;
    // This stands only if no chunk follows. After a reopening, position_ is still 0 while
    // dropUntil_ holds the target, hence the larger of the two.
    all.FirstFrame = primed_ ? primed_->FirstFrame : std::max(position_, dropUntil_);
    for (;;) {
        SoundChunk chunk;
        const MediaOutcome next = Next(chunk);
        if (next.IsEnd()) {
            return MediaOutcome::Done();
        }
        if (!next.IsDone()) {
            return next;
        }
        // Checked before the samples are appended, at 2 bytes each, so the limit holds for the
        // buffer at every step. What was gathered so far stays in all after a failure.
        if (static_cast<int64_t>(all.Samples.size() + chunk.Samples.size()) * 2 >
            MediaLimits::MaxDecodedBytes) {
            return MediaOutcome::Failed(MediaOutcome::Kind::Limit,
                                        "The sound decodes to more than 256 MiB.");
        }
        if (all.Samples.empty()) {
            all.FirstFrame = chunk.FirstFrame;
        }
        all.Samples.insert(all.Samples.end(), chunk.Samples.begin(), chunk.Samples.end());
    }
}

MediaOutcome SoundDecoder::Seek(double seconds) {
    // Written as a negated comparison so that NaN is refused as well. Without a known duration
    // there is no upper bound.
    if (!(seconds >= 0) || (info_.Duration > 0 && seconds > info_.Duration)) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Range, "The sound has no such time.");
    }
    const int64_t target = static_cast<int64_t>(seconds * info_.SampleRate);
    primed_.reset();
    // Target 0 goes straight to the reopening, which starts there anyway. A cancel is passed on,
    // but any other failure of SeekInStream falls through to Start, which resets all that the
    // attempt changed.
    if (codec_ != nullptr && target > 0) {
        const MediaOutcome sought = SeekInStream(target);
        if (sought.IsDone() || sought.Failure == MediaOutcome::Kind::Cancelled) {
            return sought;
        }
    }
    // The container cannot seek, or did not land at or before the target
    // with the sample's time known: the block is opened again and decoded
    // forward, the samples before the target dropped.
    const MediaOutcome started = Start();
    if (!started.IsDone()) {
        return started;
    }
    // Set after Start, which resets it to 0. Next then decodes from the beginning and gives out
    // nothing before the target.
    dropUntil_ = target;
    return MediaOutcome::Done();
}

MediaOutcome SoundDecoder::SeekInStream(int64_t target) {
    AVFormatContext* context = demuxer_->Context();
    const AVStream* stream = context->streams[stream_];
    AVCodecParameters* parameters = stream->codecpar;
    // A WAV holds blocks of block_align bytes with the same number of
    // samples each (PCM, IMA and Microsoft ADPCM): the block holding the
    // target is found by its byte position. FFmpeg's own time seek in a WAV
    // takes the bytes for samples at the PCM rate and lands far off in an
    // ADPCM one.
    const int blockSamples = format_ == MediaFormat::Wav && parameters->block_align > 0
                                 ? av_get_audio_frame_duration2(parameters, parameters->block_align)
                                 : 0;
    int64_t landed = UnknownPosition;
    if (blockSamples > 0) {
        // The data's first byte: where the first packet starts.
        if (avformat_seek_file(context, stream_, INT64_MIN, 0, 0, 0) < 0) {
            return MediaOutcome::Failed(MediaOutcome::Kind::Range, "The container cannot seek.");
        }
        int result = av_read_frame(context, packet_);
        const int64_t dataStart = result >= 0 ? packet_->pos : -1;
        av_packet_unref(packet_);
        if (dataStart < 0) {
            return MediaOutcome::Failed(MediaOutcome::Kind::Range, "The data has no position.");
        }
        // With 500 samples a block and a target of 1200, block 2 is sought, landed becomes 1000,
        // and Convert drops the 200 samples before the target.
        const int64_t block = target / blockSamples;
        const int64_t offset = dataStart + block * parameters->block_align;
        // The lower and upper bounds equal the offset, so that no other position is acceptable:
        // landed is computed from it, not read back.
        result = avformat_seek_file(context, stream_, offset, offset, offset, AVSEEK_FLAG_BYTE);
        if (result < 0) {
            return MediaOutcome::Failed(MediaOutcome::Kind::Range, "The container cannot seek.");
        }
        landed = block * blockSamples;
    } else if (format_ == MediaFormat::Flac || format_ == MediaFormat::Ogg ||
               format_ == MediaFormat::Voc) {
        // Their demuxers land at or before the target on a packet whose time
        // is exact. An MP3's time after a seek is an estimate and a Westwood
        // AUD cannot seek: those are decoded forward.
        const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        const int64_t timestamp =
            start + av_rescale_q(target, AVRational{1, info_.SampleRate}, stream->time_base);
        // The packet at or before the target; the decoder starts afresh there.
        if (avformat_seek_file(context, stream_, INT64_MIN, timestamp, timestamp, 0) < 0) {
            return MediaOutcome::Failed(MediaOutcome::Kind::Range, "The container cannot seek.");
        }
    } else {
        return MediaOutcome::Failed(MediaOutcome::Kind::Range, "The container cannot seek.");
    }
    // The codec still holds data from the old place, or has been drained to its end, and the
    // resampler may hold old samples. Both must be emptied before position_ is set, or stale
    // samples would be counted as new ones.
    avcodec_flush_buffers(codec_);
    swr_free(&resampler_);
    draining_ = false;
    flushed_ = false;
    // Else the first samples' time after the seek tells where it landed.
    position_ = landed;
    dropUntil_ = target;
    auto first = std::make_unique<SoundChunk>();
    const MediaOutcome next = Next(*first);
    if (next.Failure == MediaOutcome::Kind::Cancelled) {
        return next;
    }
    // Landing before the target is fine, since the dropping makes FirstFrame equal to it. A later
    // start, an unknown position or an end without samples counts as failure, and Seek then
    // decodes from the beginning.
    if (!next.IsDone() || position_ == UnknownPosition || first->FirstFrame > target) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Range, "The seek landed nowhere known.");
    }
    primed_ = std::move(first);
    return MediaOutcome::Done();
}

} // namespace korvex::media
