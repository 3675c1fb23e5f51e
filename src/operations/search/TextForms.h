#pragma once

#include "operations/search/SearchEncoding.h"

#include <string>
#include <string_view>

namespace korvex {

// A text pattern's characters and the bytes they take in each encoding, and
// the letters whose case -i ignores: ASCII's and those of the Windows-1252
// code page (À to Þ and à to þ but × and ÷, Š š, Œ œ, Ž ž, Ÿ ÿ). Each such
// pair takes the same number of bytes in every encoding, so a pattern's
// forms of any case are as long as the pattern's own.
class TextForms {
public:
    // The code points of UTF-8 text; false when it is not valid UTF-8.
    static bool Decode(std::string_view utf8, std::u32string& characters);
    // The bytes of the characters in encoding; false when the encoding
    // (Windows-1252) has no byte for one of them.
    static bool Encode(std::u32string_view characters, SearchEncoding encoding, std::string& bytes);
    // The letter of the other case, or 0 when the character has none of
    // the letters above.
    static char32_t OtherCase(char32_t character);
    // The Windows-1252 byte of a character; -1 when there is none.
    static int Cp1252Byte(char32_t character);
};

} // namespace korvex
