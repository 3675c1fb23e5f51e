/*
 * Presents the lines on screen as one text whose offsets start at 0 with the first visible line,
 * so the same offset means another place after scrolling. LineOffset() turns line numbers into
 * such offsets for the selection and the cursor, while the geometry methods find rows by counting
 * line breaks in the visible text. Nothing is cached: each call asks the view again.
 */
#include "ui/accessibility/views/HexViewAccessible.h"

#include "ui/hex/HexView.h"

#include "viewing/HexLines.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace korvex {

HexViewAccessible::HexViewAccessible(HexView* view) : ReadOnlyTextAccessible(view) {}

void HexViewAccessible::Install() {
    InstallFor<HexViewAccessible, HexView>();
}

HexView* HexViewAccessible::View() const {
    return static_cast<HexView*>(widget());
}

QString HexViewAccessible::VisibleText() const {
    return View()->VisibleText();
}

int HexViewAccessible::LineOffset(int64_t line) const {
    const HexView* view = View();
    const int64_t first = view->FirstVisibleLine();
    const int64_t shown = std::min<int64_t>(view->LineCount() - first, view->VisibleLineCount());
    // Lines above the screen become the first visible line, and lines below it become the one just
    // past the last. That last case counts a break the text doesn't have, so callers cap the
    // result at characterCount().
    line = std::clamp<int64_t>(line, first, first + std::max<int64_t>(0, shown));
    // Every line but the block's last is a whole line, and a line break
    // follows every line but the last on screen.
    int offset = 0;
    for (int64_t l = first; l < line; ++l) {
        offset += static_cast<int>(View()->LineText(l).size()) + 1;
    }
    return offset;
}

void HexViewAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
    const HexView* view = View();
    if (selectionIndex != 0 || !view->HasSelection()) {
        return;
    }
    // SelectionLast() is itself selected, so the end is the start of the line after it, which
    // takes in the last selected line's break.
    const int length = characterCount();
    *startOffset = std::min(length, LineOffset(view->SelectionFirst()));
    *endOffset = std::min(length, LineOffset(view->SelectionLast() + 1));
}

// A selection wholly off screen has both ends clamped to the same offset, so it counts as none
// even though the view has one.
int HexViewAccessible::selectionCount() const {
    int start = 0;
    int end = 0;
    selection(0, &start, &end);
    return start < end ? 1 : 0;
}

int HexViewAccessible::cursorPosition() const {
    return std::min(characterCount(), LineOffset(View()->CurrentLine()));
}

QString HexViewAccessible::text(int startOffset, int endOffset) const {
    const QString visible = View()->VisibleText();
    startOffset = std::clamp(startOffset, 0, static_cast<int>(visible.size()));
    // The lower bound is the start already clamped, so the length below is never negative.
    endOffset = std::clamp(endOffset, startOffset, static_cast<int>(visible.size()));
    return visible.mid(startOffset, endOffset - startOffset);
}

int HexViewAccessible::characterCount() const {
    return static_cast<int>(View()->VisibleText().size());
}

QRect HexViewAccessible::characterRect(int offset) const {
    const QString visible = View()->VisibleText();
    offset = std::clamp(offset, 0, static_cast<int>(visible.size()));
    const int row = static_cast<int>(visible.left(offset).count(QLatin1Char('\n')));
    const int lineStart = static_cast<int>(visible.lastIndexOf(QLatin1Char('\n'), offset - 1)) + 1;
    const int column = offset - lineStart;
    const HexView* view = View();
    // Scrolling right moves the text left, so the scroll value is subtracted. The fractional cell
    // width is multiplied by the column before rounding, which keeps rounding errors from adding
    // up along the line.
    const int x = HexView::Margin - view->horizontalScrollBar()->value() +
                  static_cast<int>(std::lround(column * view->CellWidth()));
    const int y = HexView::Margin + row * view->LineHeight();
    const QPoint topLeft = view->viewport()->mapToGlobal(QPoint(x, y));
    return QRect(topLeft,
                 QSize(static_cast<int>(std::ceil(view->CellWidth())), view->LineHeight()));
}

int HexViewAccessible::offsetAtPoint(const QPoint& point) const {
    const HexView* view = View();
    const QPoint local = view->viewport()->mapFromGlobal(point);
    const int row = std::max(0, (local.y() - HexView::Margin) / view->LineHeight());
    const int column = std::max(
        0, static_cast<int>((local.x() - HexView::Margin + view->horizontalScrollBar()->value()) /
                            view->CellWidth()));
    const QString visible = View()->VisibleText();
    int offset = 0;
    // Steps past one break per row. In "ab\ncd", row 1 starts at offset 3; row 2 finds no further
    // break, so a point below the last line gives -1.
    for (int r = 0; r < row && offset >= 0; ++r) {
        offset = static_cast<int>(visible.indexOf(QLatin1Char('\n'), offset));
        if (offset >= 0) {
            ++offset;
        }
    }
    if (offset < 0) {
        return -1;
    }
    int end = static_cast<int>(visible.indexOf(QLatin1Char('\n'), offset));
    if (end < 0) {
        end = static_cast<int>(visible.size());
    }
    // A point to the right of a line's text gives the line's end: in "ab\ncd", row 1 and column 9
    // give 5, not 12.
    return std::min(offset + column, end);
}

QString HexViewAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = offset;
    *endOffset = offset;
    return {};
}

} // namespace korvex
