/*
 * Builds the program's two fonts, each from a list of families in order of preference. Qt takes
 * the first one installed, and the style hint guides its choice when none is.
 */
#include "Fonts.h"

#include <QStringList>

namespace korvex {

QFont Fonts::CourierNew9() {
    QFont font;
    font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                      QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(9.0);
    return font;
}

QFont Fonts::MsSansSerif825() {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("sans-serif")});
    font.setStyleHint(QFont::SansSerif);
    // The size needs setPointSizeF, as setPointSize takes whole points only.
    font.setPointSizeF(8.25);
    return font;
}

} // namespace korvex
