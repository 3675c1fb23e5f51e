#include "ui/text/TextCodec.h"

#include "format/Cp1252.h"

namespace korvex {

QString TextCodec::Decode(std::string_view bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes) {
        *out++ = QChar(Cp1252ToUnicode[static_cast<unsigned char>(byte)]);
    }
    return text;
}

QString TextCodec::Decode(std::string_view bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8) {
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    return Decode(bytes);
}

bool TextCodec::StartsWithUtf8Mark(std::string_view bytes) {
    return bytes.substr(0, 3) == "\xEF\xBB\xBF";
}

bool TextCodec::Encode(const QString& text, std::string& bytes) {
    bytes.clear();
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        int byte = -1;
        if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
            byte = unit;
        } else {
            for (int candidate = 0x80; candidate < 0xA0 && byte < 0; ++candidate) {
                if (Cp1252ToUnicode[static_cast<std::size_t>(candidate)] == unit) {
                    byte = candidate;
                }
            }
        }
        if (byte < 0) {
            return false;
        }
        bytes.push_back(static_cast<char>(byte));
    }
    return true;
}

} // namespace korvex
