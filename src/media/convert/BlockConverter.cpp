#include "media/convert/BlockConverter.h"

#include "io/SafeOutputFile.h"
#include "media/Palette.h"
#include "media/SoundDecoder.h"
#include "media/VideoDecoder.h"
#include "media/convert/PngEncoder.h"
#include "media/convert/WavEncoder.h"

#include <memory>

namespace korvex::media {

BlockConverter::Target BlockConverter::TargetOf(const MediaIdentity& identity) {
    switch (identity.Kind) {
    case MediaKind::Picture:
    case MediaKind::Palette:
        return Target::Png;
    case MediaKind::Audio:
        return Target::Wav;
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
    if (dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1)) {
        stem = name.substr(0, dot);
    }
    return stem + (target == Target::Png ? ".png" : ".wav");
}

MediaOutcome BlockConverter::Convert(const BlockBytes& bytes, const MediaIdentity& identity,
                                     std::string& converted) {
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
        outcome = decoder->Next(frame);
        if (outcome.IsEnd()) {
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
        if (!outcome.IsDone() && !outcome.IsEnd()) {
            return outcome;
        }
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

MediaOutcome BlockConverter::Write(const BlockBytes& bytes, const MediaIdentity& identity,
                                   const OutputFolder& folder, const std::string& name,
                                   bool replace) {
    std::string converted;
    const MediaOutcome outcome = Convert(bytes, identity, converted);
    if (!outcome.IsDone()) {
        return outcome; // nothing was opened, so no file is left
    }
    SafeOutputFile output;
    FileError error;
    const auto fail = [&](const std::string& reason) {
        output.Abandon();
        return MediaOutcome::Failed(MediaOutcome::Kind::Read,
                                    "Cannot write " + name + ": " + reason);
    };
    if (!output.Open(folder, name,
                     replace ? SafeOutputFile::Mode::Replace : SafeOutputFile::Mode::NewOnly,
                     error)) {
        return fail(error.Text);
    }
    std::string reason;
    if (!output.File().Write(converted.data(), converted.size(), reason)) {
        return fail(reason);
    }
    if (!output.Commit(error)) {
        return fail(error.Text);
    }
    return MediaOutcome::Done();
}

} // namespace korvex::media
