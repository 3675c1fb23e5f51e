/*
 * Turns a block's bytes into something the window can show, then serves a video's later frames one
 * at a time. Open runs Decode, which identifies the block and branches on its kind, and keeps the
 * video decoder and its job as the current pair. Frame and Close act only when the job passed in
 * is that current one, so calls left over from an earlier block fall through. Whichever decoder is
 * running is registered with the job through Use, and that registration has to be withdrawn before
 * the decoder is destroyed.
 */
#include "ui/preview/PreviewWorker.h"

#include "ui/preview/PreviewImages.h"

#include "media/decode/Palette.h"
#include "media/decode/SoundDecoder.h"
#include "media/decode/VideoDecoder.h"

#include <algorithm>

namespace korvex {

using media::MediaKind;
using media::MediaOutcome;

namespace {

// The palettes offered to the raw view, the first ones of the archive.
constexpr std::size_t MaxPalettes = 64;

// Takes the content by value and keeps what was already found, so the identity is still there to
// name the format in the description.
PreviewContentPtr Failed(PreviewContent content, MediaOutcome outcome) {
    content.Shown = PreviewContent::View::Failed;
    // As korvex-cli probe tells it.
    content.Error = outcome.Description.empty() ? QStringLiteral("The block cannot be decoded.")
                                                : QString::fromStdString(outcome.Description);
    content.Description = PreviewImages::FormatTitle(content.Identity.Format) +
                          QStringLiteral(" that cannot be shown: ") + content.Error;
    return std::make_shared<const PreviewContent>(std::move(content));
}

PreviewContentPtr Cancelled() {
    PreviewContent content;
    content.Shown = PreviewContent::View::Failed;
    content.Error = QStringLiteral("Cancelled.");
    return std::make_shared<const PreviewContent>(std::move(content));
}

// The result has exactly 256 entries, one for each value of an 8-bit index: a palette of 16
// colours gets 240 filler entries, and a longer one is cut.
std::vector<uint32_t> Padded(std::vector<uint32_t> colours) {
    colours.resize(256, 0xFF000000u);
    return colours;
}

} // namespace

PreviewWorker::PreviewWorker() = default;
// The window may still hold the job after the worker is gone, so the job must forget the decoder
// before video_ is destroyed with the other members.
PreviewWorker::~PreviewWorker() {
    if (job_) {
        job_->Use(nullptr, nullptr);
    }
}

// Failures come back as content of the Failed view, so the result is never null. With keepVideo
// set, a video's decoder is handed to the caller with its first frame already taken, and it stays
// registered with the job; the caller then has to withdraw it.
PreviewContentPtr PreviewWorker::Decode(PreviewJob& job,
                                        std::unique_ptr<media::VideoDecoder>* keepVideo) {
    if (job.IsCancelled()) {
        return Cancelled();
    }
    PreviewContent content;
    content.Identity = media::MediaIdentity::Of(job.Bytes, job.Name);
    const media::MediaIdentity& identity = content.Identity;
    if (identity.Refused.Failure != MediaOutcome::Kind::None) {
        // Copied first, because identity refers into content, which the next line moves away.
        const MediaOutcome refused = identity.Refused;
        return Failed(std::move(content), refused);
    }
    switch (identity.Kind) {
    case MediaKind::Video:
    case MediaKind::Picture: {
        std::unique_ptr<media::VideoDecoder> decoder;
        MediaOutcome opened = media::VideoDecoder::Open(job.Bytes, identity.Format, decoder);
        if (!opened.IsDone()) {
            return Failed(std::move(content), opened);
        }
        // From here a Cancel on the window's thread can reach the decoder. Each way out below must
        // undo this before the decoder goes, or the job would be left with a dangling pointer.
        job.Use(decoder.get(), nullptr);
        media::VideoFrame frame;
        MediaOutcome first = decoder->Next(frame);
        // An end before the first frame leaves nothing to show, so it is turned into a failure
        // with its own text.
        if (first.IsEnd()) {
            first = MediaOutcome::Failed(MediaOutcome::Kind::Damaged, "The block holds no frame.");
        }
        if (!first.IsDone()) {
            job.Use(nullptr, nullptr);
            return first.Failure == MediaOutcome::Kind::Cancelled
                       ? Cancelled()
                       : Failed(std::move(content), first);
        }
        content.Picture = PreviewImages::FromFrame(frame);
        content.Video = decoder->Facts();
        if (identity.Kind == MediaKind::Video) {
            content.Shown = PreviewContent::View::Video;
            content.Description = PreviewImages::VideoLine(identity.Format, content.Video);
        } else {
            content.Shown = PreviewContent::View::Picture;
            content.Description = PreviewImages::PictureLine(identity.Format, content.Picture);
        }
        if (identity.Kind == MediaKind::Video && content.Video.AudioTracks > 0) {
            // The first track whole, to play beside the frames; a video
            // whose sound fails plays silently.
            std::unique_ptr<media::SoundDecoder> sound;
            if (media::SoundDecoder::Open(job.Bytes, identity.Format, 0, sound).IsDone()) {
                // Both decoders are registered while the sound is read, so a cancel during a long
                // track stops the read; the sound decoder is withdrawn as soon as ReadAll returns,
                // before it leaves scope.
                job.Use(decoder.get(), sound.get());
                auto all = std::make_shared<media::SoundChunk>();
                const MediaOutcome read = sound->ReadAll(*all);
                job.Use(decoder.get(), nullptr);
                if (read.Failure == MediaOutcome::Kind::Cancelled) {
                    job.Use(nullptr, nullptr);
                    return Cancelled();
                }
                // Reaching the end counts as success. A track without frames is left out, so a
                // non-null Sound on a video has something to play.
                if ((read.IsDone() || read.IsEnd()) && all->Frames() > 0) {
                    content.Sound = std::move(all);
                }
            }
        }
        // A decoder that is kept stays registered, so that Cancel also reaches the later Frame
        // calls. Otherwise it dies at the end of this case and must be forgotten now.
        if (keepVideo != nullptr && identity.Kind == MediaKind::Video) {
            *keepVideo = std::move(decoder);
        } else {
            job.Use(nullptr, nullptr);
        }
        break;
    }
    case MediaKind::Palette: {
        media::Palette palette;
        const MediaOutcome read = media::Palette::Read(job.Bytes, identity.Format, palette);
        if (!read.IsDone()) {
            return Failed(std::move(content), read);
        }
        content.Shown = PreviewContent::View::Palette;
        content.Colours = palette.Colours;
        content.Description = PreviewImages::FormatTitle(identity.Format) +
                              QStringLiteral(", %1 colours").arg(palette.Colours.size());
        break;
    }
    case MediaKind::Audio: {
        std::unique_ptr<media::SoundDecoder> decoder;
        MediaOutcome opened = media::SoundDecoder::Open(job.Bytes, identity.Format, 0, decoder);
        if (!opened.IsDone()) {
            return Failed(std::move(content), opened);
        }
        job.Use(nullptr, decoder.get());
        media::SoundChunk all;
        const MediaOutcome read = decoder->ReadAll(all);
        job.Use(nullptr, nullptr);
        if (!read.IsDone() && !read.IsEnd()) {
            return read.Failure == MediaOutcome::Kind::Cancelled ? Cancelled()
                                                                 : Failed(std::move(content), read);
        }
        const media::SoundDecoder::Info& facts = decoder->Facts();
        content.Shown = PreviewContent::View::Audio;
        content.Picture = PreviewImages::Waveform(all, 1024, 200);
        content.Sound = std::make_shared<const media::SoundChunk>(all);
        // 44100 frames at 22050 Hz give 2.00 seconds; without a usable rate the duration is 0
        // instead of a division by zero.
        content.Duration =
            facts.SampleRate > 0 ? static_cast<double>(all.Frames()) / facts.SampleRate : 0;
        content.Description = PreviewImages::FormatTitle(identity.Format) +
                              QStringLiteral(", %1 Hz, %2 %3, %4 seconds")
                                  .arg(facts.SampleRate)
                                  .arg(facts.Channels)
                                  .arg(QLatin1String(facts.Channels == 1 ? "channel" : "channels"))
                                  .arg(content.Duration, 0, 'f', 2);
        break;
    }
    case MediaKind::Text:
        content.Shown = PreviewContent::View::Other;
        content.Description = QStringLiteral("Text, %1 bytes").arg(job.Bytes.Size());
        break;
    case MediaKind::Data: {
        const int64_t size = std::min(job.Bytes.Size(), PreviewContent::RawLimit);
        // Sized for the read, then cut down to the bytes that really came. The description below
        // still gives the size of the whole block, even where RawLimit shortened the data.
        content.Raw.resize(static_cast<qsizetype>(size));
        const int64_t got =
            job.Bytes.ReadAt(0, reinterpret_cast<unsigned char*>(content.Raw.data()), size);
        if (got < 0) {
            return Failed(
                std::move(content),
                MediaOutcome::Failed(MediaOutcome::Kind::Read, "Cannot read the block's bytes."));
        }
        content.Raw.resize(static_cast<qsizetype>(got));
        for (const PreviewJob::PaletteBlock& block : job.PaletteBlocks) {
            // No decoder is registered during this loop, so a cancel is noticed by asking between
            // blocks.
            if (job.IsCancelled()) {
                return Cancelled();
            }
            // The limit counts palettes accepted, not blocks tried.
            if (content.Palettes.size() >= MaxPalettes) {
                break;
            }
            media::BlockBytes bytes;
            if (!job.Archive || !media::BlockBytes::OfDescriptor(job.Archive->File().Descriptor(),
                                                                 block.Start, block.Size, bytes)
                                     .IsDone()) {
                break;
            }
            const media::MediaIdentity kind = media::MediaIdentity::Of(bytes, block.Name);
            media::Palette palette;
            // The blocks are candidates: one that turns out to be something else, or cannot be
            // read as a palette, is passed over without failing the preview.
            if (kind.Kind == MediaKind::Palette &&
                kind.Refused.Failure == MediaOutcome::Kind::None &&
                media::Palette::Read(bytes, kind.Format, palette).IsDone()) {
                content.Palettes.push_back({block.Shown, Padded(std::move(palette.Colours))});
            }
        }
        content.Shown = PreviewContent::View::Raw;
        content.Description =
            QStringLiteral("Unknown data, %1 bytes, shown as 8-bit palette indices")
                .arg(job.Bytes.Size());
        break;
    }
    }
    return std::make_shared<const PreviewContent>(std::move(content));
}

// The previous job forgets its decoder before video_ is reset. Opened is emitted for failed and
// cancelled jobs too; the window sorts them out by generation.
void PreviewWorker::Open(const std::shared_ptr<PreviewJob>& job) {
    if (job_) {
        job_->Use(nullptr, nullptr);
    }
    video_.reset();
    job_ = job;
    PreviewContentPtr content = Decode(*job, &video_);
    emit Opened(job->Generation, std::move(content));
}

// Answers with FrameReady or FrameFailed, except for a stale or cancelled job, which gets no
// answer. The window counts its open requests by these answers, and starts that count afresh with
// each new job.
void PreviewWorker::Frame(const std::shared_ptr<PreviewJob>& job, qint64 number, bool seek) {
    if (job != job_ || !video_ || job->IsCancelled()) {
        return;
    }
    if (seek) {
        const MediaOutcome sought = video_->SeekFrame(number);
        // A target beyond the video is reported as the end, not as an error.
        if (!sought.IsDone()) {
            emit FrameFailed(job->Generation, QString::fromStdString(sought.Description),
                             sought.IsEnd() || sought.Failure == MediaOutcome::Kind::Range);
            return;
        }
    }
    media::VideoFrame frame;
    const MediaOutcome next = video_->Next(frame);
    if (next.Failure == MediaOutcome::Kind::Cancelled) {
        return;
    }
    if (!next.IsDone()) {
        emit FrameFailed(job->Generation, QString::fromStdString(next.Description), next.IsEnd());
        return;
    }
    // The number sent is the one the decoder gave the frame, not the one asked for.
    emit FrameReady(job->Generation, PreviewImages::FromFrame(frame), frame.Number, frame.Time);
}

// A Close that arrives after another job was opened, or a second Close for the same job, finds a
// different job_ and does nothing.
void PreviewWorker::Close(const std::shared_ptr<PreviewJob>& job) {
    if (job == job_) {
        job_->Use(nullptr, nullptr);
        video_.reset();
        job_.reset();
    }
}

} // namespace korvex
