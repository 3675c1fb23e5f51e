/*
 * Converts raw bytes to QString through the Windows-1252 table or as UTF-8, and QString to UTF-32.
 */
#include "ui/text/TextCodec.h"

#include "format/Cp1252.h"

#include <QList>

namespace korvex {

QString TextCodec::Decode(std::string_view bytes) {
    // One byte gives exactly one QChar, so the size is known beforehand and the loop overwrites
    // every uninitialized element.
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
    // substr shortens itself for inputs under three bytes, which then compare unequal.
    return bytes.substr(0, 3) == "\xEF\xBB\xBF";
}

std::u32string TextCodec::Characters(const QString& text) {
    const QList<uint> units = text.toUcs4();
    return std::u32string(units.begin(), units.end());
}

} // namespace korvex
