/*
 * Turns a block name into one line of printable UTF-8, byte by byte.
 */
#include "cli/output/DisplayName.h"

#include "format/Cp1252.h"
#include "format/Cp1252Utf8.h"

#include <cstdio>

namespace korvex::cli {

std::string DisplayName::Of(std::string_view cutName) {
    std::string text;
    for (const char byte : cutName) {
        const char16_t c = Cp1252ToUnicode[static_cast<unsigned char>(byte)];
        // Tested after decoding: byte 0x80 is the euro sign and stays, while 0x1B becomes \x1B.
        // The buffer holds those four characters and the terminator.
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(byte));
            text += escape;
        } else {
            text += Cp1252ToUtf8(std::string_view(&byte, 1));
        }
    }
    return text;
}

} // namespace korvex::cli
