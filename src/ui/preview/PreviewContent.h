#pragma once

#include "media/decode/SoundChunk.h"
#include "media/decode/VideoDecoder.h"
#include "media/identify/MediaIdentity.h"

#include <QByteArray>
#include <QImage>
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace korvex {

// A palette block of the archive, offered to the raw picture view.
struct NamedPalette {
    QString Name;
    std::vector<uint32_t> Colours; // 0xFFRRGGBB, 256 of them (padded with black)
};

// What the worker made of one block, handed to the window whole: the view
// to show and what it shows.
struct PreviewContent {
    enum class View { Picture, Palette, Video, Audio, Raw, Other, Failed };

    View Shown = View::Other;
    media::MediaIdentity Identity;
    // What is shown, in words: the window's line and the view's
    // accessible description.
    QString Description;
    // The picture, the first frame of a video, or a sound's waveform.
    QImage Picture;
    // A palette block's colours.
    std::vector<uint32_t> Colours;
    // A video's facts.
    media::VideoDecoder::Info Video;
    // A sound's duration in seconds, and its samples (a video's first
    // audio track's, too) for the audio output.
    double Duration = 0;
    std::shared_ptr<const media::SoundChunk> Sound;
    // The raw picture's bytes (the block's first RawLimit bytes) and the
    // archive's palettes.
    QByteArray Raw;
    std::vector<NamedPalette> Palettes;
    // The decoder's description of a damaged block.
    QString Error;

    static constexpr int64_t RawLimit = 4 * 1024 * 1024;
};

using PreviewContentPtr = std::shared_ptr<const PreviewContent>;

} // namespace korvex

Q_DECLARE_METATYPE(korvex::PreviewContentPtr)
