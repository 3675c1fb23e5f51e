#include "ui/text/TextCodec.h"

#include "archive/Cp1252.h"

namespace korvex {

QString TextCodec::Decode(std::string_view bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes) {
        *out++ = QChar(Cp1252ToUnicode[static_cast<unsigned char>(byte)]);
    }
    return text;
}

} // namespace korvex
