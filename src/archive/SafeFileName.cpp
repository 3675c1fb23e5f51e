/*
 * Makes a file name from a block's name bytes: control characters and path separators are
 * replaced, a result that is empty, "." or ".." gives way to the block number, and the rest
 * becomes UTF-8.
 */
#include "SafeFileName.h"

#include "Cp1252.h"
#include "Cp1252Utf8.h"

namespace korvex {

namespace {

bool Unusable(unsigned char byte) {
    const char16_t c = Cp1252ToUnicode[byte];
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == '/' || c == '\\';
}

} // namespace

std::string SafeFileName::Make(std::string_view cutName, int32_t blockNumber) {
    std::string bytes(cutName);
    for (char& byte : bytes) {
        if (Unusable(static_cast<unsigned char>(byte))) {
            byte = Replacement;
        }
    }
    if (bytes.empty() || bytes == "." || bytes == "..") {
        return std::to_string(blockNumber);
    }
    return Cp1252ToUtf8(bytes);
}

} // namespace korvex
