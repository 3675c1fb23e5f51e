/*
 * Turns a block's bytes into a set of facts, first by identifying them and then by running the
 * decoder that suits the kind found. Both public entry points meet in one function, which fills in
 * kind and format before it picks a probe. The probes write into the same facts as they go and
 * return an outcome, so a failure keeps what was learnt up to then and adds its description as the
 * error.
 */
#include "media/identify/MediaProbe.h"

#include "media/decode/Palette.h"
#include "media/decode/SoundDecoder.h"
#include "media/decode/VideoDecoder.h"
#include "media/identify/MediaIdentity.h"

#include <cmath>
#include <memory>

namespace korvex::media {

namespace {

// A sound's samples counted, against what its header declares where the
// identity read it (a container's own duration is an estimate for the
// compressed formats, so it is no measure of a cut).
MediaOutcome CountSound(SoundDecoder& decoder, int64_t declared, MediaFacts& facts,
                        const std::function<bool()>& stop) {
    int64_t frames = 0;
    for (;;) {
        // Asked before every chunk, the first included; a cancelled count leaves Duration unset.
        if (stop && stop()) {
            return MediaOutcome::Cancelled();
        }
        SoundChunk chunk;
        const MediaOutcome next = decoder.Next(chunk);
        // The end is the one way out of the loop to the checks below; any other outcome that is
        // not done goes back as it came.
        if (next.IsEnd()) {
            break;
        }
        if (!next.IsDone()) {
            return next;
        }
        frames += chunk.Frames();
    }
    const SoundDecoder::Info& info = decoder.Facts();
    // The cast keeps the fraction: 11025 frames at a rate of 22050 give 0.5 seconds.
    const double counted = static_cast<double>(frames) / info.SampleRate;
    // A declared length of 0 means none was read, and no count falls below it. With 1000 declared,
    // 900 counted frames fail but still report their duration, while 1100 pass.
    if (frames < declared) {
        facts.Duration = counted;
        return MediaOutcome::Failed(MediaOutcome::Kind::Damaged,
                                    "The sound ends after " + std::to_string(frames) +
                                        " samples, short of its declared length.");
    }
    if (frames == 0) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Damaged, "The sound has no samples.");
    }
    facts.Duration = counted;
    return MediaOutcome::Done();
}

MediaOutcome ProbeSound(const BlockBytes& bytes, MediaFormat format, int64_t declared,
                        MediaFacts& facts, const std::function<bool()>& stop) {
    std::unique_ptr<SoundDecoder> decoder;
    const MediaOutcome opened = SoundDecoder::Open(bytes, format, 0, decoder);
    if (!opened.IsDone()) {
        return opened;
    }
    // Set before the count, so a sound that is cut short or cancelled still shows its rate and
    // channels.
    facts.SampleRate = decoder->Facts().SampleRate;
    facts.Channels = decoder->Facts().Channels;
    return CountSound(*decoder, declared, facts, stop);
}

MediaOutcome ProbeVideo(const BlockBytes& bytes, MediaFormat format, MediaFacts& facts) {
    std::unique_ptr<VideoDecoder> decoder;
    const MediaOutcome opened = VideoDecoder::Open(bytes, format, decoder);
    if (!opened.IsDone()) {
        return opened;
    }
    const VideoDecoder::Info& info = decoder->Facts();
    facts.Width = info.Width;
    facts.Height = info.Height;
    // Relies on the caller having set Kind already.
    const bool video = facts.Kind == MediaKind::Video;
    // A video stores its count whatever it is, a picture only when it has more than one frame.
    if (video || info.Frames > 1) {
        facts.Frames = info.Frames;
    }
    if (video) {
        facts.FrameRate = info.FrameRate;
        facts.Duration = info.Duration;
        facts.AudioTracks = info.AudioTracks;
    }
    VideoFrame frame;
    const MediaOutcome first = decoder->Next(frame);
    if (first.IsEnd()) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Damaged, "The block holds no frame.");
    }
    if (!first.IsDone()) {
        return first;
    }
    // The decoded frame's size replaces the one the decoder gave on opening, which stands only if
    // this frame fails.
    facts.Width = frame.Width;
    facts.Height = frame.Height;
    // The range of an 8-bit index, not the number of colours the frame uses.
    if (frame.PixelLayout == VideoFrame::Layout::Indexed8) {
        facts.Colours = 256;
    }
    // The sound is opened for its rate and channels, but no chunk is requested, so its length goes
    // unchecked here.
    if (video && info.AudioTracks > 0) {
        std::unique_ptr<SoundDecoder> sound;
        const MediaOutcome soundOpened = SoundDecoder::Open(bytes, format, 0, sound);
        if (!soundOpened.IsDone()) {
            return soundOpened;
        }
        facts.SampleRate = sound->Facts().SampleRate;
        facts.Channels = sound->Facts().Channels;
    }
    return MediaOutcome::Done();
}

// What the identity tells, and what decoding the block adds.
MediaFacts Facts(const BlockBytes& bytes, const MediaIdentity& identity,
                 const std::function<bool()>& stop);

} // namespace

MediaFacts MediaProbe::Of(const BlockBytes& bytes, std::string_view name,
                          const std::function<bool()>& stop) {
    return Facts(bytes, MediaIdentity::Of(bytes, name), stop);
}

MediaFacts MediaProbe::Of(const BlockBytes& bytes, const unsigned char* head, std::size_t length,
                          std::string_view name, const std::function<bool()>& stop) {
    return Facts(bytes, MediaIdentity::Of(bytes, head, length, name), stop);
}

namespace {

MediaFacts Facts(const BlockBytes& bytes, const MediaIdentity& identity,
                 const std::function<bool()>& stop) {
    MediaFacts facts;
    facts.Kind = identity.Kind;
    facts.Format = identity.Format;
    // A refused block returns before any decoder is opened; its size is passed on only when both
    // sides are known.
    if (!identity.Refused.IsDone()) {
        if (identity.Width > 0 && identity.Height > 0) {
            facts.Width = identity.Width;
            facts.Height = identity.Height;
        }
        facts.Error = identity.Refused.Description;
        return facts;
    }
    // Starts as done, so that text and data, which have nothing to decode, end without an error.
    MediaOutcome outcome = MediaOutcome::Done();
    switch (identity.Kind) {
    case MediaKind::Audio:
        outcome = ProbeSound(bytes, identity.Format, identity.DeclaredSamples, facts, stop);
        break;
    case MediaKind::Video:
    case MediaKind::Picture:
        outcome = ProbeVideo(bytes, identity.Format, facts);
        break;
    case MediaKind::Palette: {
        Palette palette;
        outcome = Palette::Read(bytes, identity.Format, palette);
        if (outcome.IsDone()) {
            facts.Colours = static_cast<int>(palette.Colours.size());
        }
        break;
    }
    case MediaKind::Text:
    case MediaKind::Data:
        break;
    }
    // An outcome without a description gets a general sentence, so a failed decode never leaves
    // Error empty.
    if (!outcome.IsDone()) {
        facts.Error =
            outcome.Description.empty() ? "The block cannot be decoded." : outcome.Description;
    }
    return facts;
}

} // namespace

} // namespace korvex::media
