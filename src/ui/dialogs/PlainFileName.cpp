#include "ui/dialogs/PlainFileName.h"

namespace korvex {

QString PlainFileName::Of(const QString& name) {
    QString plain = name;
    plain.replace(QLatin1Char('/'), QLatin1Char('_'));
    plain.replace(QLatin1Char('\\'), QLatin1Char('_'));
    if (plain.startsWith(QStringLiteral(".."))) {
        plain.replace(0, 2, QStringLiteral("__"));
    } else if (plain == QStringLiteral(".")) {
        plain = QStringLiteral("_");
    }
    return plain;
}

} // namespace korvex
