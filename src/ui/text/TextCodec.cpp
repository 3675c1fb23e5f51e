#include "ui/text/TextCodec.h"

#include "format/Cp1252.h"

#include <QList>

namespace korvex {

QString TextCodec::Decode(std::string_view bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes) {
        *out++ = QChar(Cp1252ToUnicode[static_cast<unsigned char>(byte)]);
    }
    return text;
}

std::u32string TextCodec::Characters(const QString& text) {
    const QList<uint> units = text.toUcs4();
    return std::u32string(units.begin(), units.end());
}

} // namespace korvex
