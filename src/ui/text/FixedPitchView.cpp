/*
 * Keeps font metrics and turns them into scroll bar ranges for a subclass that paints the lines.
 * Resizing and font changes end in the virtual UpdateScrollBars, where a subclass can pass its
 * line count and content width to SetScrollRanges. The vertical bar counts lines and the
 * horizontal one pixels.
 */
#include "ui/text/FixedPitchView.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvex {

FixedPitchView::FixedPitchView(QWidget* parent) : QAbstractScrollArea(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(false);
    // Qt does not clear the viewport before a paint event, so a subclass has to paint every
    // exposed pixel, the margins included.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

int FixedPitchView::VisibleLineCount() const {
    // A viewport 404 pixels high with 16-pixel lines shows (404 - 4) / 16 = 25 lines. The minimum
    // of 1 keeps the page step usable in a tiny window.
    return std::max(1, (viewport()->height() - Margin) / lineHeight_);
}

void FixedPitchView::MeasureFont(QChar cell) {
    const QFontMetricsF metrics(font());
    cellWidth_ = std::max<qreal>(1, metrics.horizontalAdvance(cell));
    // Rounded up so that neighbouring lines do not overlap, and at least 1 because
    // VisibleLineCount divides by it.
    lineHeight_ = std::max(1, static_cast<int>(std::ceil(metrics.height())));
    ascent_ = metrics.ascent();
}

void FixedPitchView::SetScrollRanges(int64_t lines, double width) {
    const int rows = VisibleLineCount();
    QScrollBar* vertical = verticalScrollBar();
    // The maximum is the first line shown at the very end: 100 lines with 25 visible scroll from 0
    // to 75.
    vertical->setRange(0, static_cast<int>(std::max<int64_t>(0, lines - rows)));
    vertical->setPageStep(rows);
    vertical->setSingleStep(1);

    const double room = std::max(0.0, width - viewport()->width());
    QScrollBar* horizontal = horizontalScrollBar();
    // Limited before the cast, since converting a double beyond the int range is undefined.
    horizontal->setRange(0,
                         static_cast<int>(std::min<double>(room, std::numeric_limits<int>::max())));
    horizontal->setPageStep(std::max(1, viewport()->width()));
    horizontal->setSingleStep(std::max(1, static_cast<int>(std::ceil(cellWidth_))));
}

void FixedPitchView::scrollContentsBy(int, int) {
    // Repaints everything instead of shifting pixels; the subclass draws from the new scroll
    // positions.
    viewport()->update();
}

void FixedPitchView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void FixedPitchView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The metrics come first because the ranges are computed from the line height and cell
        // width.
        UpdateMetrics();
        UpdateScrollBars();
        viewport()->update();
    }
}

} // namespace korvex
