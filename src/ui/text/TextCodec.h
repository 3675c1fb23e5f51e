#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace korvex {

// How the text viewer reads a block's bytes.
enum class TextEncoding {
    Windows1252, // one character per byte, the default
    Utf8,
};

// Turns archive bytes (block names and text blocks) into characters through
// the Windows-1252 code page, one character per byte, or for the text viewer
// as UTF-8.
class TextCodec {
public:
    static QString Decode(std::string_view bytes);
    // The characters of a text as the core takes them (a name pattern);
    // a lone surrogate becomes U+FFFD, which no name holds.
    static std::u32string Characters(const QString& text);
    // As UTF-8, a sequence that is none giving U+FFFD; or as Decode.
    static QString Decode(std::string_view bytes, TextEncoding encoding);
    // Whether bytes start with the UTF-8 byte order mark (EF BB BF).
    static bool StartsWithUtf8Mark(std::string_view bytes);
};

} // namespace korvex
