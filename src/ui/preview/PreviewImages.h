#pragma once

#include "media/MediaType.h"
#include "media/decode/SoundChunk.h"
#include "media/decode/VideoDecoder.h"
#include "media/decode/VideoFrame.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

namespace korvex {

// The pictures and words the preview shows, made from the media room's
// values: plain functions, so the tests compare them with its decoding.
struct PreviewImages {
    // A paletted frame as Format_Indexed8 with its colour table, any other
    // as Format_RGBA8888.
    static QImage FromFrame(const media::VideoFrame& frame);
    // Bytes from offset as 8-bit indices into colours, width pixels a row,
    // as many whole rows as there are bytes (at most 4096); a null image
    // when not one row fits.
    static QImage Raw(const QByteArray& bytes, int64_t offset, int width,
                      const std::vector<uint32_t>& colours);
    // The width a raw picture of size bytes opens at: the whole number of
    // pixels from 8 to 1024 that divides it into rows nearest to 4 : 3, a
    // sprite's usual shape; 320 (or the size, when smaller) when none does.
    static int GuessWidth(int64_t size);
    // 256 grey levels, the raw view's palette when the archive has none.
    static std::vector<uint32_t> Greyscale();
    // The whole sound as a waveform: for each column, the lowest and highest
    // sample of its stretch (all channels), green on black.
    static QImage Waveform(const media::SoundChunk& sound, int width, int height);

    // "Smacker video", "PCX picture", "VGA palette" ...
    static QString FormatTitle(media::MediaFormat format);
    // "Smacker video, 320 × 200, 120 frames, 15 frames a second, 1 audio track".
    static QString VideoLine(media::MediaFormat format, const media::VideoDecoder::Info& info);
    // "PCX picture, 64 × 48, 8-bit paletted".
    static QString PictureLine(media::MediaFormat format, const QImage& picture);
};

} // namespace korvex
