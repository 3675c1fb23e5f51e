/*
 * Turns UTF-8 text into code points, gives those code points their bytes in a chosen encoding, and
 * pairs letters by case. Decode lets through only valid code points, and Encode counts on that: it
 * checks no ranges itself, and fails only where Windows-1252 has no byte. No state is kept between
 * calls.
 */
#include "operations/search/TextForms.h"

#include "format/Cp1252.h"

namespace korvex {

bool TextForms::Decode(std::string_view utf8, std::u32string& characters) {
    characters.clear();
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int extra = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            code = lead;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            // Leads C0 and C1 fall to the last branch, as they could only begin overlong forms of
            // ASCII. For é, bytes C3 A9, the lead gives 3 and the loop below makes (3 << 6) | 0x29
            // = 0xE9.
            extra = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            extra = 2;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            extra = 3;
            code = lead & 0x07;
        } else {
            return false;
        }
        // The sum is the index of the sequence's last byte, so equality already means that byte is
        // missing: a lone C3 gives 0 + 1 >= 1.
        if (i + static_cast<std::size_t>(extra) >= utf8.size()) {
            return false; // cut short
        }
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF.
        if ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        characters.push_back(code);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

// Searches the table from byte 0 upwards. The result is an int so that -1 stays distinct from byte
// 0xFF.
int TextForms::Cp1252Byte(char32_t character) {
    for (int b = 0; b < 256; ++b) {
        if (Cp1252ToUnicode[static_cast<std::size_t>(b)] == character) {
            return b;
        }
    }
    return -1;
}

// When this returns false, bytes still holds the characters encoded before the failing one, so it
// is not usable as a pattern.
bool TextForms::Encode(std::u32string_view characters, SearchEncoding encoding,
                       std::string& bytes) {
    bytes.clear();
    for (const char32_t c : characters) {
        switch (encoding) {
        case SearchEncoding::Cp1252: {
            const int b = Cp1252Byte(c);
            if (b < 0) {
                return false;
            }
            bytes.push_back(static_cast<char>(b));
            break;
        }
        case SearchEncoding::Utf8:
            if (c < 0x80) {
                bytes.push_back(static_cast<char>(c));
            } else if (c < 0x800) {
                bytes.push_back(static_cast<char>(0xC0 | (c >> 6)));
                bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            } else if (c < 0x10000) {
                bytes.push_back(static_cast<char>(0xE0 | (c >> 12)));
                bytes.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
                bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            } else {
                bytes.push_back(static_cast<char>(0xF0 | (c >> 18)));
                bytes.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
                bytes.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
                bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            }
            break;
        case SearchEncoding::Utf16Le:
        case SearchEncoding::Utf16Be: {
            char16_t units[2];
            int count = 1;
            if (c < 0x10000) {
                units[0] = static_cast<char16_t>(c);
            } else {
                // U+1F600 leaves v = 0xF600: the top ten bits, 0x3D, give D83D and the low ten,
                // 0x200, give DE00.
                const char32_t v = c - 0x10000;
                units[0] = static_cast<char16_t>(0xD800 + (v >> 10));
                units[1] = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
                count = 2;
            }
            for (int k = 0; k < count; ++k) {
                const auto low = static_cast<char>(units[k] & 0xFF);
                const auto high = static_cast<char>(units[k] >> 8);
                // Byte order applies within a unit only; the high surrogate comes first in both
                // encodings.
                if (encoding == SearchEncoding::Utf16Le) {
                    bytes.push_back(low);
                    bytes.push_back(high);
                } else {
                    bytes.push_back(high);
                    bytes.push_back(low);
                }
            }
            break;
        }
        }
    }
    return true;
}

// Pairs run both ways, so applying this twice gives the letter back. 0 can stand for "none"
// because no letter maps to it.
char32_t TextForms::OtherCase(char32_t c) {
    if (c >= 'A' && c <= 'Z') {
        return c + 0x20;
    }
    if (c >= 'a' && c <= 'z') {
        return c - 0x20;
    }
    // The range ends at DE because DF, ß, has no partner here, and FF, ÿ, has its capital at
    // 0x178, outside this block; the switch below pairs that one.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) {
        return c + 0x20;
    }
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) {
        return c - 0x20;
    }
    switch (c) {
    case 0x160: // Š š
    case 0x152: // Œ œ
    case 0x17D: // Ž ž
        return c + 1;
    case 0x161:
    case 0x153:
    case 0x17E:
        return c - 1;
    case 0x178: // Ÿ ÿ
        return 0xFF;
    case 0xFF:
        return 0x178;
    default:
        return 0;
    }
}

} // namespace korvex
