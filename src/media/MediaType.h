#pragma once

#include <string_view>

namespace korvex::media {

// What a block holds, broadly, and in which format.
enum class MediaKind { Video, Audio, Picture, Palette, Text, Data };

enum class MediaFormat {
    Smacker,
    Wav,
    Voc,
    Ogg,
    WestwoodAud,
    Mp3,
    Flac,
    Png,
    Bmp,
    Gif,
    Jpeg,
    Pcx,
    Tga,
    PaletteRgb,
    PaletteVga,
    PaletteRgba,
    PaletteRiff,
    PaletteJasc,
    Text,
    Unknown,
};

// The names korvex-cli probe writes: "video", "smacker", "palette-vga" ...
struct MediaType {
    static std::string_view KindName(MediaKind kind);
    static std::string_view FormatName(MediaFormat format);
    static MediaKind KindOf(MediaFormat format);
};

} // namespace korvex::media
