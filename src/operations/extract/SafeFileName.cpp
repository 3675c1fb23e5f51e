/*
 * Turns a block's name into one that cannot leave its folder. Make decodes the name and FromText
 * replaces unusable bytes in one pass, falling back to the block number.
 */
#include "operations/extract/SafeFileName.h"

#include "format/Cp1252Utf8.h"

namespace korvex {

std::string SafeFileName::Make(std::string_view cutName, int32_t blockNumber) {
    return FromText(Cp1252ToUtf8(cutName), blockNumber);
}

std::string SafeFileName::FromText(std::string_view utf8Name, int32_t blockNumber) {
    std::string name;
    name.reserve(utf8Name.size());
    for (std::size_t i = 0; i < utf8Name.size(); ++i) {
        // Unsigned, because a negative char would pass the < 0x20 test and every non-ASCII byte
        // would be replaced.
        const auto byte = static_cast<unsigned char>(utf8Name[i]);
        // U+0080 to U+009F, the C1 controls, are 0xC2 0x80 to 0xC2 0x9F.
        if (byte == 0xC2 && i + 1 < utf8Name.size()) {
            const auto next = static_cast<unsigned char>(utf8Name[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                name.push_back(Replacement);
                // Skips the second byte, so the pair gives one '_'.
                ++i;
                continue;
            }
        }
        const bool unusable = byte < 0x20 || byte == 0x7F || byte == '/' || byte == '\\';
        name.push_back(unusable ? Replacement : static_cast<char>(byte));
    }
    if (name.empty() || name == "." || name == "..") {
        return std::to_string(blockNumber);
    }
    return name;
}

} // namespace korvex
