/*
 * Maps the media enums onto each other and onto fixed lower-case words. KindOf reduces a format to
 * its broad kind, and the two name functions turn either enum into text. They keep no state and
 * may be called in any order; a value without a case of its own ends as "data" or "unknown", so a
 * lookup has no failure to report.
 */
#include "media/MediaType.h"

namespace korvex::media {

// The view points at a string literal, so it stays valid for the whole run and nobody has to free
// it.
std::string_view MediaType::KindName(MediaKind kind) {
    switch (kind) {
    case MediaKind::Video:
        return "video";
    case MediaKind::Audio:
        return "audio";
    case MediaKind::Picture:
        return "picture";
    case MediaKind::Palette:
        return "palette";
    case MediaKind::Text:
        return "text";
    case MediaKind::Data:
        break;
    }
    // Reached by Data and by a value outside the enum. With no default label above, a compiler's
    // switch warning can still point at a kind added without a name.
    return "data";
}

std::string_view MediaType::FormatName(MediaFormat format) {
    switch (format) {
    case MediaFormat::Smacker:
        return "smacker";
    case MediaFormat::Wav:
        return "wav";
    case MediaFormat::Voc:
        return "voc";
    case MediaFormat::Ogg:
        return "ogg";
    case MediaFormat::WestwoodAud:
        return "westwood-aud";
    case MediaFormat::Mp3:
        return "mp3";
    case MediaFormat::Flac:
        return "flac";
    case MediaFormat::Png:
        return "png";
    case MediaFormat::Bmp:
        return "bmp";
    case MediaFormat::Gif:
        return "gif";
    case MediaFormat::Jpeg:
        return "jpeg";
    case MediaFormat::Pcx:
        return "pcx";
    case MediaFormat::Tga:
        return "tga";
    case MediaFormat::PaletteRgb:
        return "palette-rgb";
    case MediaFormat::PaletteVga:
        return "palette-vga";
    case MediaFormat::PaletteRgba:
        return "palette-rgba";
    case MediaFormat::PaletteRiff:
        return "palette-riff";
    case MediaFormat::PaletteJasc:
        return "palette-jasc";
    case MediaFormat::Text:
        return "text";
    case MediaFormat::Unknown:
        break;
    }
    return "unknown";
}

// A new format needs a case here as well as in FormatName, or it falls through to Data. For
// example, PaletteVga gives Palette, which KindName writes as "palette".
MediaKind MediaType::KindOf(MediaFormat format) {
    switch (format) {
    case MediaFormat::Smacker:
        return MediaKind::Video;
    case MediaFormat::Wav:
    case MediaFormat::Voc:
    case MediaFormat::Ogg:
    case MediaFormat::WestwoodAud:
    case MediaFormat::Mp3:
    case MediaFormat::Flac:
        return MediaKind::Audio;
    case MediaFormat::Png:
    case MediaFormat::Bmp:
    case MediaFormat::Gif:
    case MediaFormat::Jpeg:
    case MediaFormat::Pcx:
    case MediaFormat::Tga:
        return MediaKind::Picture;
    case MediaFormat::PaletteRgb:
    case MediaFormat::PaletteVga:
    case MediaFormat::PaletteRgba:
    case MediaFormat::PaletteRiff:
    case MediaFormat::PaletteJasc:
        return MediaKind::Palette;
    case MediaFormat::Text:
        return MediaKind::Text;
    case MediaFormat::Unknown:
        break;
    }
    return MediaKind::Data;
}

} // namespace korvex::media
