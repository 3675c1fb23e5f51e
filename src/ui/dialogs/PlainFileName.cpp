/*
 * Passes a block's listed name as UTF-8 through SafeFileName and turns the resulting file name
 * back into a QString.
 */
#include "ui/dialogs/PlainFileName.h"

#include "operations/extract/SafeFileName.h"

namespace korvex {

QString PlainFileName::Of(const QString& name, int32_t blockNumber) {
    const QByteArray utf8 = name.toUtf8();
    const std::string plain = SafeFileName::FromText(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), blockNumber);
    return QString::fromStdString(plain);
}

} // namespace korvex
