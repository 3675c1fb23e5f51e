/*
 * Turns a file on disk into new bytes for a block, in the format the block already has. FromFile
 * first refuses the kinds and formats that cannot be written, before the file is touched. OpenFile
 * then reads and identifies the file, and ReadSound or ReadPicture decodes it to samples or
 * pixels. These go, with the old block as the pattern, to SoundEncoder, PaletteWriter or
 * PictureEncoder. Failures travel back as MediaOutcome values, and the first one ends the work.
 */
#include "media/encode/BlockEncoder.h"

#include "media/decode/SoundDecoder.h"
#include "media/decode/VideoDecoder.h"
#include "media/encode/PaletteWriter.h"
#include "media/encode/PictureEncoder.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace korvex::media {

namespace {

MediaOutcome Refused(const std::string& why) {
    return MediaOutcome::Failed(MediaOutcome::Kind::Unsupported, why);
}

std::string Shown(MediaFormat format) {
    std::string name(MediaType::FormatName(format));
    // The cast to unsigned char matters: toupper is undefined for a negative char other than EOF.
    for (char& c : name) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return name;
}

// The file at path for the decoders, and what its bytes are.
MediaOutcome OpenFile(const std::string& path, BlockBytes& bytes, MediaIdentity& identity) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Read,
                                    "Cannot read it: " + std::string(std::strerror(errno)) + ".");
    }
    struct stat status {};
    MediaOutcome outcome;
    // A directory can be opened read-only without an error, so the type is checked here before
    // st_size is taken as the length.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        outcome = MediaOutcome::Failed(MediaOutcome::Kind::Read, "It is not a regular file.");
    } else {
        outcome = BlockBytes::OfDescriptor(descriptor, 0, status.st_size, bytes);
    }
    ::close(descriptor);
    // The identity is set only after a good read; on failure it keeps what the caller passed in.
    // ReadPicture and ReadSound later turn down an identity marked ByName, even if its format
    // matches.
    if (outcome.IsDone()) {
        identity = MediaIdentity::Of(bytes, path);
    }
    return outcome;
}

MediaOutcome ReadPicture(const BlockBytes& file, const MediaIdentity& identity,
                         VideoFrame& picture) {
    if (identity.Format != MediaFormat::Png || identity.ByName) {
        return Refused("It is not a PNG picture.");
    }
    if (!identity.Refused.IsDone()) {
        return identity.Refused;
    }
    std::unique_ptr<VideoDecoder> decoder;
    MediaOutcome outcome = VideoDecoder::Open(file, MediaFormat::Png, decoder);
    if (outcome.IsDone()) {
        outcome = decoder->Next(picture);
    }
    // End on the very first call means there was no frame at all, so it becomes a failure rather
    // than a normal end.
    if (outcome.IsEnd()) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Damaged, "The PNG holds no picture.");
    }
    return outcome;
}

MediaOutcome ReadSound(const BlockBytes& file, const MediaIdentity& identity, SoundChunk& sound) {
    if (identity.Format != MediaFormat::Wav || identity.ByName) {
        return Refused("It is not a WAV sound.");
    }
    if (!identity.Refused.IsDone()) {
        return identity.Refused;
    }
    std::unique_ptr<SoundDecoder> decoder;
    MediaOutcome outcome = SoundDecoder::Open(file, MediaFormat::Wav, 0, decoder);
    if (!outcome.IsDone()) {
        return outcome;
    }
    outcome = decoder->ReadAll(sound);
    // End is accepted like Done, so running out of sound is not passed on as a failure.
    if (!outcome.IsDone() && !outcome.IsEnd()) {
        return outcome;
    }
    // A chunk left without channels takes its channel count and rate from the decoder, so the
    // encoder does not get a sound of 0 channels.
    if (sound.Channels == 0) {
        sound.Channels = decoder->Facts().Channels;
        sound.SampleRate = decoder->Facts().SampleRate;
    }
    return MediaOutcome::Done();
}

} // namespace

MediaOutcome BlockEncoder::FromFile(const BlockBytes& block, const MediaIdentity& identity,
                                    const std::string& path, Encoded& encoded) {
    if (!identity.Refused.IsDone()) {
        return identity.Refused;
    }
    switch (identity.Kind) {
    case MediaKind::Picture:
        if (!PictureEncoder::Writes(identity.Format)) {
            return Refused(Shown(identity.Format) +
                           " pictures cannot be written back: only PCX, BMP, TGA, PNG and JPEG.");
        }
        break;
    // The palette's format is not checked here; PaletteWriter::Write refuses an unknown one, after
    // the file has been read.
    case MediaKind::Palette:
        break;
    case MediaKind::Audio:
        if (!SoundEncoder::Writes(identity.Format)) {
            return Refused(Shown(identity.Format) +
                           " sound cannot be written back: only WAV, VOC and AUD.");
        }
        break;
    case MediaKind::Video:
        return Refused(identity.Format == MediaFormat::Smacker
                           ? "FFmpeg cannot encode Smacker video."
                           : Shown(identity.Format) + " video cannot be written back.");
    default:
        return Refused("The block holds no picture, palette or sound.");
    }
    BlockBytes file;
    MediaIdentity fileIdentity;
    MediaOutcome outcome = OpenFile(path, file, fileIdentity);
    if (!outcome.IsDone()) {
        return outcome;
    }
    if (identity.Kind == MediaKind::Audio) {
        SoundChunk sound;
        outcome = ReadSound(file, fileIdentity, sound);
        if (!outcome.IsDone()) {
            return outcome;
        }
        outcome = SoundEncoder::Encode(block, identity.Format, sound, encoded.Sound);
        // Callers find the result in encoded.Bytes for sounds as for pictures, so the bytes move
        // there. The clear is needed because a moved-from string has no promised content; the
        // other facts in Sound stay.
        encoded.Bytes = std::move(encoded.Sound.Bytes);
        encoded.Sound.Bytes.clear();
        return outcome;
    }
    VideoFrame picture;
    outcome = ReadPicture(file, fileIdentity, picture);
    if (!outcome.IsDone()) {
        return outcome;
    }
    return identity.Kind == MediaKind::Palette
               ? PaletteWriter::Write(block, identity.Format, picture, encoded.Bytes)
               : PictureEncoder::Encode(block, identity.Format, picture, encoded.Bytes);
}

} // namespace korvex::media
