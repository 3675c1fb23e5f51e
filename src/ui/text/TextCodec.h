#pragma once

#include <QString>

#include <string_view>

namespace korvex {

// Turns archive bytes (block names and text blocks) into characters through
// the Windows-1252 code page, one character per byte.
class TextCodec {
public:
    static QString Decode(std::string_view bytes);
};

} // namespace korvex
