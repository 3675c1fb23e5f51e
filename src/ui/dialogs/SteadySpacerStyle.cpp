/*
 * Intercepts the drawing of header labels and swaps a spacer icon for a stored transparent one of
 * the same size, then lets the proxied style paint as usual. Everything else passes through
 * unchanged. The stored icon is filled in from const drawing code, hence the mutable members.
 */
#include "ui/dialogs/SteadySpacerStyle.h"

#include <QPixmap>
#include <QStyleOptionHeader>

namespace korvex {

SteadySpacerStyle::SteadySpacerStyle() = default;

bool SteadySpacerStyle::IsSpacer(const QIcon& icon) {
    if (icon.isNull()) {
        return false;
    }
    const QList<QSize> sizes = icon.availableSizes();
    // A single 16 x 1 image passes; a 16 x 16 icon does not.
    return sizes.size() == 1 && sizes.constFirst().height() == 1;
}

const QIcon& SteadySpacerStyle::SpacerOf(const QSize& size) const {
    // Only one size is remembered, so headers alternating between two sizes would build a new icon
    // each time.
    if (spacer_.isNull() || spacerSize_ != size) {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        spacer_ = QIcon(pixmap);
        spacerSize_ = size;
    }
    return spacer_;
}

void SteadySpacerStyle::drawControl(ControlElement element, const QStyleOption* option,
                                    QPainter* painter, const QWidget* widget) const {
    if (element == CE_HeaderLabel) {
        // The V2 option is tried first, since it would also pass the cast to the plain one, and
        // that copy would lose its extra fields.
        if (const auto* header = qstyleoption_cast<const QStyleOptionHeaderV2*>(option);
            header != nullptr && IsSpacer(header->icon)) {
            QStyleOptionHeaderV2 steady(*header);
            steady.icon = SpacerOf(header->icon.availableSizes().constFirst());
            QProxyStyle::drawControl(element, &steady, painter, widget);
            return;
        }
        if (const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
            header != nullptr && IsSpacer(header->icon)) {
            QStyleOptionHeader steady(*header);
            steady.icon = SpacerOf(header->icon.availableSizes().constFirst());
            QProxyStyle::drawControl(element, &steady, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

} // namespace korvex
