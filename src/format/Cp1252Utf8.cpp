/*
 * Turns Windows-1252 text into UTF-8 by looking up each byte's code point and writing it as one,
 * two or three bytes.
 */
#include "format/Cp1252Utf8.h"

#include "format/Cp1252.h"

namespace korvex {

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        // Without the cast, bytes from 0x80 up would be negative indexes where char is signed.
        const char32_t c = Cp1252ToUnicode[static_cast<unsigned char>(byte)];
        if (c < 0x80) {
            text.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            text.push_back(static_cast<char>(0xC0 | (c >> 6)));
            text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            // For example, byte 0x80 is U+20AC and becomes E2 82 AC.
            text.push_back(static_cast<char>(0xE0 | (c >> 12)));
            text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return text;
}

} // namespace korvex
