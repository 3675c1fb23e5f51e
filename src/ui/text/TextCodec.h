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
    // The bytes of a text in the code page; false when a character has none.
    static bool Encode(const QString& text, std::string& bytes);
};

} // namespace korvex
