#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace korvex {

// Turns archive bytes (block names and text blocks) into characters through
// the Windows-1252 code page, one character per byte.
class TextCodec {
public:
    static QString Decode(std::string_view bytes);
    // The characters of a text as the core takes them (a name pattern);
    // a lone surrogate becomes U+FFFD, which no name holds.
    static std::u32string Characters(const QString& text);
};

} // namespace korvex
