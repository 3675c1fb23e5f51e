/*
 * Turns a block into ordinary files by one of two routes. Pictures, palettes and sounds are
 * decoded by Convert into a string in memory, and only a finished string reaches WriteWhole, which
 * puts it under its name through SafeOutputFile. Videos go through WriteFrames, which prepares a
 * folder and hands it to WriteVideo; that passes decoded frames to FrameEncoders, writes the PNGs
 * back in order, then uses Convert again for the sound. The list of newly made files travels
 * along, so that WriteFrames can undo them when a later step fails or is cancelled.
 */
#include "media/convert/BlockConverter.h"

#include "io/output/SafeOutputFile.h"
#include "media/convert/FrameEncoders.h"
#include "media/convert/PngEncoder.h"
#include "media/convert/WavEncoder.h"
#include "media/decode/Palette.h"
#include "media/decode/SoundDecoder.h"
#include "media/decode/VideoDecoder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace korvex::media {

namespace {

// Writes bytes as name in folder, appearing only when complete.
MediaOutcome WriteWhole(const OutputFolder& folder, const std::string& name,
                        const std::string& bytes, bool replace) {
    SafeOutputFile output;
    FileError error;
    // Every failure below leaves through here, so the unfinished output is abandoned before the
    // message is built.
    const auto fail = [&](const std::string& reason) {
        output.Abandon();
        return MediaOutcome::Failed(MediaOutcome::Kind::Read, "Cannot write \"" +
                                                                  folder.PathOf(name) +
                                                                  "\": " + reason + ".");
    };
    if (!output.Open(folder, name,
                     replace ? SafeOutputFile::Mode::Replace : SafeOutputFile::Mode::NewOnly,
                     error)) {
        return fail(error.Text);
    }
    if (!output.File().Write(bytes.data(), bytes.size(), error)) {
        return fail(error.Text);
    }
    // The commit is the last step that can fail; until it succeeds the file does not count as
    // written.
    if (!output.Commit(error)) {
        return fail(error.Text);
    }
    return MediaOutcome::Done();
}

// Writes png as the file of frame number (counted from 1) into frames.
MediaOutcome WriteFrame(const OutputFolder& frames, int64_t number, const std::string& png,
                        std::vector<std::string>& made) {
    // Six digits with leading zeros keep the files in frame order when sorted by name: 1 becomes
    // "000001.png". Even the longest 64-bit number fits in the 32 bytes.
    char name[32];
    std::snprintf(name, sizeof name, "%06lld.png", static_cast<long long>(number));
    struct stat status {};
    int error = 0;
    // Looked up before the write, since afterwards the name exists either way. Only a file that
    // was not there before goes to made, so the cleanup in WriteFrames does not delete the name of
    // one that was replaced.
    const bool existed = frames.Lookup(name, status, error);
    const MediaOutcome outcome = WriteWhole(frames, name, png, true);
    if (outcome.IsDone() && !existed) {
        made.push_back(name);
    }
    return outcome;
}

// The frames and the sound of a video into an open folder; the names of
// the files it made go to made. The frames are decoded in order here,
// encoded on several threads, and written here in order as they come back;
// progress counts the frames written.
MediaOutcome WriteVideo(const BlockBytes& bytes, const MediaIdentity& identity,
                        const OutputFolder& frames, std::vector<std::string>& made,
                        Progress& progress) {
    std::unique_ptr<VideoDecoder> decoder;
    MediaOutcome outcome = VideoDecoder::Open(bytes, identity.Format, decoder);
    if (!outcome.IsDone()) {
        return outcome;
    }
    const VideoDecoder::Info& facts = decoder->Facts();
    // At least 1, so the progress has a total to count towards even when the header gives no
    // frames.
    const int64_t total = std::max<int64_t>(facts.Frames, 1);
    progress.Begin(total);
    const int threads = FrameEncoders::ThreadsAvailable(BlockConverter::MaxFrameEncoders);
    // The depth bounds the raw frames held in memory. At 4096 by 4096 DepthFor reckons 64 MiB a
    // frame against a budget of 256 MiB, so 4 frames are in flight even with 16 threads; small
    // frames are held to twice the thread count.
    FrameEncoders encoders(threads, FrameEncoders::DepthFor(threads, facts.Width, facts.Height));
    int64_t written = 0;
    // Writes the next encoded frame, waiting for it.
    const auto writeNext = [&]() -> MediaOutcome {
        std::string png;
        MediaOutcome encoded;
        // False means that nothing is in flight, so there is nothing to write and that is no
        // failure.
        if (!encoders.Take(png, encoded)) {
            return MediaOutcome::Done();
        }
        if (!encoded.IsDone()) {
            return encoded;
        }
        // Frames come back in the order they were pushed, so written + 1 is this frame's number,
        // counted from 1.
        const MediaOutcome result = WriteFrame(frames, written + 1, png, made);
        if (!result.IsDone()) {
            return result;
        }
        ++written;
        // More frames may be decoded than the header gives, so the count is capped: with a total
        // of 10, the eleventh frame still reports 10 of 10. A false return is the request to stop,
        // noticed once per written frame.
        if (!progress.Advance(std::min(written, total), total)) {
            return MediaOutcome::Cancelled();
        }
        return MediaOutcome::Done();
    };
    for (;;) {
        VideoFrame frame;
        outcome = decoder->Next(frame);
        if (outcome.IsEnd()) {
            break;
        }
        if (!outcome.IsDone()) {
            // Returning early destroys the encoders, which drops the queued frames and joins the
            // threads before the decoder goes.
            return outcome;
        }
        // Whatever is encoded goes out first; a full pipeline waits for
        // the next frame in order.
        while (encoders.NextReady() || !encoders.Push(frame)) {
            // Push moves the frame away only when it returns true, so after a refusal the same
            // frame can be offered again. A refusal also means at least one frame is in flight, so
            // writeNext has one to wait for and the loop moves on.
            outcome = writeNext();
            if (!outcome.IsDone()) {
                return outcome;
            }
        }
    }
    // The decoder is at its end, but frames are still queued or being encoded; without this loop
    // the last ones would be lost.
    while (encoders.InFlight() > 0) {
        outcome = writeNext();
        if (!outcome.IsDone()) {
            return outcome;
        }
    }
    if (decoder->Facts().AudioTracks > 0) {
        std::string wav;
        MediaIdentity sound = identity;
        // Convert chooses its decoder by Kind, so the changed copy sends the same bytes to
        // SoundDecoder, while Format still names the container.
        sound.Kind = MediaKind::Audio; // its first sound track
        outcome = BlockConverter::Convert(bytes, sound, wav);
        if (!outcome.IsDone()) {
            return outcome;
        }
        struct stat status {};
        int error = 0;
        const bool existed = frames.Lookup("audio.wav", status, error);
        outcome = WriteWhole(frames, "audio.wav", wav, true);
        if (!outcome.IsDone()) {
            return outcome;
        }
        if (!existed) {
            made.push_back("audio.wav");
        }
    }
    return MediaOutcome::Done();
}

} // namespace

// Decides by kind, and for a video by format too. ConversionsAhead also relies on this answer to
// pick the blocks it may convert.
BlockConverter::Target BlockConverter::TargetOf(const MediaIdentity& identity) {
    switch (identity.Kind) {
    case MediaKind::Picture:
    case MediaKind::Palette:
        return Target::Png;
    case MediaKind::Audio:
        return Target::Wav;
    case MediaKind::Video:
        return identity.Format == MediaFormat::Smacker ? Target::Frames : Target::None;
    default:
        return Target::None;
    }
}

std::string BlockConverter::ConvertedName(const std::string& name, Target target) {
    if (target == Target::None) {
        return name;
    }
    const std::size_t slash = name.find_last_of('/');
    const std::size_t dot = name.find_last_of('.');
    std::string stem = name;
    // The dot counts as the start of an extension only within the last path component and not as
    // its first character. "art/title.pcx" has its slash at 3 and its dot at 9, so the stem is
    // "art/title"; "a.b/c" and "art/.pcx" keep their whole name and just gain the new ending.
    if (dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1)) {
        stem = name.substr(0, dot);
    }
    switch (target) {
    case Target::Png:
        return stem + ".png";
    case Target::Wav:
        return stem + ".wav";
    default:
        return stem + ".frames";
    }
}

MediaOutcome BlockConverter::Convert(const BlockBytes& bytes, const MediaIdentity& identity,
                                     std::string& converted) {
    // A block refused when it was identified keeps that outcome, and no decoder is opened for it.
    if (!identity.Refused.IsDone()) {
        return identity.Refused;
    }
    switch (identity.Kind) {
    case MediaKind::Picture: {
        std::unique_ptr<VideoDecoder> decoder;
        MediaOutcome outcome = VideoDecoder::Open(bytes, identity.Format, decoder);
        if (!outcome.IsDone()) {
            return outcome;
        }
        VideoFrame frame;
        // One call only: a picture is its first frame, and any later ones are not read.
        outcome = decoder->Next(frame);
        if (outcome.IsEnd()) {
            // An end before the first frame is turned into a failure; passed on as End, it would
            // not count as failed in IsFailed.
            return MediaOutcome::Failed(MediaOutcome::Kind::Damaged, "The picture holds no frame.");
        }
        if (!outcome.IsDone()) {
            return outcome;
        }
        return PngEncoder::Encode(frame, converted);
    }
    case MediaKind::Palette: {
        Palette palette;
        const MediaOutcome outcome = Palette::Read(bytes, identity.Format, palette);
        if (!outcome.IsDone()) {
            return outcome;
        }
        return PngEncoder::EncodePalette(palette, converted);
    }
    case MediaKind::Audio: {
        std::unique_ptr<SoundDecoder> decoder;
        MediaOutcome outcome = SoundDecoder::Open(bytes, identity.Format, 0, decoder);
        if (!outcome.IsDone()) {
            return outcome;
        }
        SoundChunk all;
        outcome = decoder->ReadAll(all);
        // End is accepted beside Done, because running out of sound is how reading it whole may
        // finish.
        if (!outcome.IsDone() && !outcome.IsEnd()) {
            return outcome;
        }
        // A sound without samples can leave the chunk's format unset, and the WAV header still
        // needs channels and a rate, so they come from the decoder's facts.
        if (all.Channels == 0) {
            all.Channels = decoder->Facts().Channels;
            all.SampleRate = decoder->Facts().SampleRate;
        }
        converted = WavEncoder::Encode(all);
        return MediaOutcome::Done();
    }
    default:
        return MediaOutcome::Failed(MediaOutcome::Kind::Unsupported,
                                    "The block holds nothing to convert.");
    }
}

MediaOutcome BlockConverter::WriteConverted(const OutputFolder& folder, const std::string& name,
                                            const std::string& converted, bool replace) {
    return WriteWhole(folder, name, converted, replace);
}

MediaOutcome BlockConverter::Write(const BlockBytes& bytes, const MediaIdentity& identity,
                                   const OutputFolder& folder, const std::string& name,
                                   bool replace) {
    NoProgress progress;
    return Write(bytes, identity, folder, name, replace, progress);
}

MediaOutcome BlockConverter::Write(const BlockBytes& bytes, const MediaIdentity& identity,
                                   const OutputFolder& folder, const std::string& name,
                                   bool replace, Progress& progress) {
    progress.Begin(2);
    std::string converted;
    const MediaOutcome outcome = Convert(bytes, identity, converted);
    if (!outcome.IsDone()) {
        return outcome; // nothing was opened, so no file is left
    }
    // The last point at which a stop leaves the folder untouched, since the output is opened only
    // in WriteWhole.
    if (!progress.Advance(1, 2)) {
        return MediaOutcome::Cancelled();
    }
    return WriteWhole(folder, name, converted, replace);
}

MediaOutcome BlockConverter::WriteFrames(const BlockBytes& bytes, const MediaIdentity& identity,
                                         const OutputFolder& folder, const std::string& name,
                                         bool replace, bool (*stop)()) {
    // A null stop becomes an empty function, so callers may pass none.
    StopWhen progress(stop != nullptr ? std::function<bool()>(stop) : std::function<bool()>());
    return WriteFrames(bytes, identity, folder, name, replace, progress);
}

MediaOutcome BlockConverter::WriteFrames(const BlockBytes& bytes, const MediaIdentity& identity,
                                         const OutputFolder& folder, const std::string& name,
                                         bool replace, Progress& progress) {
    if (!identity.Refused.IsDone()) {
        return identity.Refused;
    }
    bool madeFolder = true;
    if (::mkdirat(folder.Descriptor(), name.c_str(), 0777) != 0) {
        // Kept at once, because the lookup below may change errno.
        const int error = errno;
        struct stat status {};
        int lookup = 0;
        // Only a real folder is written into, never one reached by a link.
        if (error != EEXIST || !replace || !folder.Lookup(name, status, lookup) ||
            !S_ISDIR(status.st_mode)) {
            FileError failure;
            // With replace, an existing name that cannot be used is reported as not being a
            // folder; without it, the plain "exists" error stands.
            failure.Set(error == EEXIST && replace ? ENOTDIR : error);
            return MediaOutcome::Failed(MediaOutcome::Kind::Read, "Cannot make the folder \"" +
                                                                      folder.PathOf(name) +
                                                                      "\": " + failure.Text + ".");
        }
        // The folder was there before, so a failure must not remove it.
        madeFolder = false;
    }
    OutputFolder frames;
    FileError error;
    std::vector<std::string> made;
    MediaOutcome outcome;
    if (!frames.Open(folder.PathOf(name), error)) {
        outcome = MediaOutcome::Failed(MediaOutcome::Kind::Read, "Cannot open the folder \"" +
                                                                     folder.PathOf(name) +
                                                                     "\": " + error.Text + ".");
    } else {
        outcome = WriteVideo(bytes, identity, frames, made, progress);
    }
    if (!outcome.IsDone()) {
        // The files go before the folder, as a directory can be removed only when empty. If the
        // folder could not be opened, made is empty and its descriptor is not used.
        for (const std::string& file : made) {
            ::unlinkat(frames.Descriptor(), file.c_str(), 0);
        }
        if (madeFolder) {
            ::unlinkat(folder.Descriptor(), name.c_str(), AT_REMOVEDIR);
        }
    }
    return outcome;
}

} // namespace korvex::media
