/*
 * Turns decoded frames, raw bytes and sound samples into QImages, and media facts into short lines
 * of text. The functions share no state and call each other little: VideoLine and PictureLine
 * build on FormatTitle, and PictureLine tells the depth from the two image formats FromFrame
 * makes. The images own copies of their pixels, so the source buffers may go away afterwards.
 */
#include "ui/preview/PreviewImages.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korvex {

using media::MediaFormat;

QImage PreviewImages::FromFrame(const media::VideoFrame& frame) {
    if (frame.Width <= 0 || frame.Height <= 0) {
        return {};
    }
    if (frame.PixelLayout == media::VideoFrame::Layout::Indexed8) {
        QImage image(frame.Width, frame.Height, QImage::Format_Indexed8);
        QList<QRgb> table(256);
        for (int i = 0; i < 256; ++i) {
            table[i] = frame.Colours[static_cast<std::size_t>(i)];
        }
        image.setColorTable(table);
        // Rows are copied singly because QImage pads each scan line to a multiple of 4 bytes,
        // while the frame's rows follow each other directly: width 5 takes 5 bytes in the frame
        // and 8 in the image.
        for (int y = 0; y < frame.Height; ++y) {
            std::memcpy(image.scanLine(y),
                        frame.Pixels.data() + static_cast<std::size_t>(y) * frame.Width,
                        static_cast<std::size_t>(frame.Width));
        }
        return image;
    }
    // The layout here is four bytes a pixel in the order red, green, blue, alpha, so rows can be
    // copied unchanged.
    QImage image(frame.Width, frame.Height, QImage::Format_RGBA8888);
    const std::size_t row = static_cast<std::size_t>(frame.Width) * 4;
    for (int y = 0; y < frame.Height; ++y) {
        std::memcpy(image.scanLine(y), frame.Pixels.data() + static_cast<std::size_t>(y) * row,
                    row);
    }
    return image;
}

QImage PreviewImages::Raw(const QByteArray& bytes, int64_t offset, int width,
                          const std::vector<uint32_t>& colours) {
    if (width <= 0 || offset < 0 || offset >= bytes.size()) {
        return {};
    }
    // Counts whole rows only: 1000 bytes from offset 100 at width 64 give 14 rows, and the last 4
    // bytes are not shown.
    const int64_t rows = std::min<int64_t>((bytes.size() - offset) / width, 4096);
    if (rows <= 0) {
        return {};
    }
    QImage image(width, static_cast<int>(rows), QImage::Format_Indexed8);
    // Indices beyond the given colours stay opaque black, so a short palette still gives a full
    // table.
    QList<QRgb> table(256, qRgb(0, 0, 0));
    for (std::size_t i = 0; i < 256 && i < colours.size(); ++i) {
        table[static_cast<int>(i)] = colours[i];
    }
    image.setColorTable(table);
    for (int y = 0; y < rows; ++y) {
        std::memcpy(image.scanLine(y), bytes.constData() + offset + int64_t{y} * width,
                    static_cast<std::size_t>(width));
    }
    return image;
}

int PreviewImages::GuessWidth(int64_t size) {
    int best = 0;
    double bestDistance = 0;
    // Tries the widths that divide size without a remainder. For 64000 bytes, 320 x 200 is about
    // 0.18 from 4 : 3 on the log scale and 256 x 250 about 0.26, so 320 wins.
    for (int width = 8; width <= 1024 && width <= size; ++width) {
        if (size % width != 0) {
            continue;
        }
        const double height = static_cast<double>(size / width);
        // Logarithms make twice too wide count the same as twice too narrow; a plain difference of
        // ratios would not.
        const double distance = std::abs(std::log(width / height) - std::log(4.0 / 3.0));
        // The strict comparison keeps the narrower width on a tie.
        if (best == 0 || distance < bestDistance) {
            best = width;
            bestDistance = distance;
        }
    }
    if (best != 0) {
        return best;
    }
    // Reached for sizes below 8 or without a fitting divisor: 5 gives 5, the prime 10007 gives
    // 320, and 0 gives 1, so the width is never zero.
    return static_cast<int>(std::clamp<int64_t>(size, 1, 320));
}

std::vector<uint32_t> PreviewImages::Greyscale() {
    std::vector<uint32_t> grey(256);
    for (uint32_t i = 0; i < 256; ++i) {
        // The same level goes into red, green and blue under full alpha: 128 becomes 0xFF808080.
        grey[i] = 0xFF000000u | (i << 16) | (i << 8) | i;
    }
    return grey;
}

QImage PreviewImages::Waveform(const media::SoundChunk& sound, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    const int64_t frames = sound.Frames();
    // An empty sound leaves the image plain black.
    if (frames <= 0 || sound.Channels <= 0) {
        return image;
    }
    QPainter painter(&image);
    painter.setPen(QColor(0, 200, 0));
    const int middle = height / 2;
    for (int x = 0; x < width; ++x) {
        // Neighbouring columns share a boundary, so no frame is left out: 10 frames over 4 columns
        // give column 1 the frames 2 to 4. With fewer frames than columns, the minimum of one
        // frame makes columns repeat a frame instead of showing gaps.
        const int64_t first = frames * x / width;
        const int64_t last = std::max(first + 1, frames * (x + 1) / width);
        // Starting both at 0 ties each line to the middle; silence draws a dot there.
        int low = 0;
        int high = 0;
        for (int64_t f = first; f < last && f < frames; ++f) {
            for (int c = 0; c < sound.Channels; ++c) {
                // Samples are interleaved: all channels of one frame, then the next frame.
                const int sample = sound.Samples[static_cast<std::size_t>(f * sound.Channels + c)];
                low = std::min(low, sample);
                high = std::max(high, sample);
            }
        }
        // Scales 16-bit samples to half the height, with y growing downwards: at height 200, a
        // high of 16384 ends at y 50 and a low of -16384 at y 150.
        painter.drawLine(x, middle - high * middle / 32768, x, middle - low * middle / 32768);
    }
    return image;
}

QString PreviewImages::FormatTitle(MediaFormat format) {
    // With no default label, compilers that check enum switches can point out a format without a
    // title; such a value would read "Data".
    switch (format) {
    case MediaFormat::Smacker:
        return QStringLiteral("Smacker video");
    case MediaFormat::Wav:
        return QStringLiteral("WAV sound");
    case MediaFormat::Voc:
        return QStringLiteral("VOC sound");
    case MediaFormat::Ogg:
        return QStringLiteral("Ogg sound");
    case MediaFormat::WestwoodAud:
        return QStringLiteral("Westwood AUD sound");
    case MediaFormat::Mp3:
        return QStringLiteral("MP3 sound");
    case MediaFormat::Flac:
        return QStringLiteral("FLAC sound");
    case MediaFormat::Png:
        return QStringLiteral("PNG picture");
    case MediaFormat::Bmp:
        return QStringLiteral("BMP picture");
    case MediaFormat::Gif:
        return QStringLiteral("GIF picture");
    case MediaFormat::Jpeg:
        return QStringLiteral("JPEG picture");
    case MediaFormat::Pcx:
        return QStringLiteral("PCX picture");
    case MediaFormat::Tga:
        return QStringLiteral("TGA picture");
    case MediaFormat::PaletteRgb:
        return QStringLiteral("RGB palette");
    case MediaFormat::PaletteVga:
        return QStringLiteral("VGA palette");
    case MediaFormat::PaletteRgba:
        return QStringLiteral("RGBA palette");
    case MediaFormat::PaletteRiff:
        return QStringLiteral("RIFF palette");
    case MediaFormat::PaletteJasc:
        return QStringLiteral("JASC palette");
    case MediaFormat::Text:
        return QStringLiteral("Text");
    case MediaFormat::Unknown:
        break;
    }
    return QStringLiteral("Data");
}

namespace {

QString Count(int64_t count, const char* one, const char* many) {
    // Only exactly 1 takes the singular, so zero reads "0 audio tracks".
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

} // namespace

QString PreviewImages::VideoLine(MediaFormat format, const media::VideoDecoder::Info& info) {
    QString line =
        FormatTitle(format) + QStringLiteral(", %1 × %2").arg(info.Width).arg(info.Height);
    // A frame count or rate of zero or less is left out of the line; the audio track count is
    // always given.
    if (info.Frames > 0) {
        line += QStringLiteral(", ") + Count(info.Frames, "frame", "frames");
    }
    if (info.FrameRate > 0) {
        // Four significant digits without trailing zeros: 15 stays "15", and 29.97003 becomes
        // "29.97".
        line += QStringLiteral(", %1 frames a second").arg(info.FrameRate, 0, 'g', 4);
    }
    line += QStringLiteral(", ") + Count(info.AudioTracks, "audio track", "audio tracks");
    return line;
}

QString PreviewImages::PictureLine(MediaFormat format, const QImage& picture) {
    // Any format but Indexed8 is called 32-bit, so the picture should be one that FromFrame made.
    const QString depth = picture.format() == QImage::Format_Indexed8
                              ? QStringLiteral("8-bit paletted")
                              : QStringLiteral("32-bit colour with transparency");
    return FormatTitle(format) +
           QStringLiteral(", %1 × %2, ").arg(picture.width()).arg(picture.height()) + depth;
}

} // namespace korvex
