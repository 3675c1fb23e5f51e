/*
 * Paints the colours as square cells and names the one under the pointer. Painting and hit testing
 * both take the cell size from Side, so they agree at any widget size. A mouse move goes through
 * IndexAt and Describe to Hovered, where an empty text means no swatch.
 */
#include "ui/preview/PaletteView.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace korvex {

PaletteView::PaletteView(QWidget* parent) : QWidget(parent) {
    // Without tracking, moves arrive only while a button is held.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(128, 128);
}

void PaletteView::SetColours(const std::vector<uint32_t>& colours) {
    colours_ = colours;
    update();
}

int PaletteView::Side() const {
    // A 200 x 130 view gives cells of 8 pixels; the minimum of 1 keeps IndexAt from dividing by
    // zero.
    return std::max(1, std::min(width(), height()) / 16);
}

QRect PaletteView::SwatchRect(int index) const {
    const int side = Side();
    return {(index % 16) * side, (index / 16) * side, side, side};
}

int PaletteView::IndexAt(const QPoint& point) const {
    const int side = Side();
    if (point.x() < 0 || point.y() < 0 || point.x() >= 16 * side || point.y() >= 16 * side) {
        return -1;
    }
    const int index = (point.y() / side) * 16 + point.x() / side;
    // A short palette leaves grid cells without a colour, which count as no swatch.
    return index < static_cast<int>(colours_.size()) ? index : -1;
}

QString PaletteView::Describe(int index) const {
    if (index < 0 || index >= static_cast<int>(colours_.size())) {
        return {};
    }
    // The mask drops the alpha byte: 0xFF00000A reads 00000A.
    const QString hex =
        QStringLiteral("%1")
            .arg(colours_[static_cast<std::size_t>(index)] & 0xFFFFFFu, 6, 16, QLatin1Char('0'))
            .toUpper();
    return QStringLiteral("Index %1: #%2").arg(index).arg(hex);
}

void PaletteView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    for (int i = 0; i < static_cast<int>(colours_.size()) && i < 256; ++i) {
        painter.fillRect(SwatchRect(i), QColor::fromRgb(colours_[static_cast<std::size_t>(i)]));
    }
}

void PaletteView::mouseMoveEvent(QMouseEvent* event) {
    emit Hovered(Describe(IndexAt(event->position().toPoint())));
    QWidget::mouseMoveEvent(event);
}

void PaletteView::leaveEvent(QEvent* event) {
    emit Hovered(QString());
    QWidget::leaveEvent(event);
}

} // namespace korvex
