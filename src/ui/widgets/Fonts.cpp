#include "ui/widgets/Fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace korvex {

namespace {

// The families in order of preference, with the first one this system has
// moved to the front: the font database then takes it at once instead of
// asking fontconfig for substitutes of each missing family first, which is
// most of what a window's fonts cost at start-up.
QStringList InstalledFirst(QStringList families) {
    static const QStringList installed = QFontDatabase::families();
    for (qsizetype i = 0; i < families.size(); ++i) {
        if (installed.contains(families[i], Qt::CaseInsensitive)) {
            families.move(i, 0);
            break;
        }
    }
    return families;
}

} // namespace

QFont Fonts::CourierNew9() {
    static const QStringList families =
        InstalledFirst({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                        QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(9.0);
    return font;
}

QFont Fonts::MsSansSerif825() {
    static const QStringList families =
        InstalledFirst({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                        QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
                        QStringLiteral("sans-serif")});
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    return font;
}

} // namespace korvex
