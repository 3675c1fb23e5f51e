/*
 * Turns a selection model's ranges into sorted, separate runs once, in the constructor, and
 * answers from them afterwards. The result is a snapshot: later selection changes do not reach it,
 * so a new object is needed after each one.
 */
#include "ui/list/SelectedRowSpans.h"

#include <QItemSelectionModel>

#include <algorithm>

namespace korvex {

SelectedRowSpans::SelectedRowSpans(const QItemSelectionModel* selection) {
    if (selection == nullptr || !selection->hasSelection()) {
        return;
    }
    QList<Span> ranges;
    for (const QItemSelectionRange& range : selection->selection()) {
        // Keeps top-level rows only; row numbers under another parent would mix with them.
        if (range.isValid() && range.parent() == QModelIndex()) {
            ranges.append({range.top(), range.bottom()});
        }
    }
    // The merge below compares each range with the last run only, which works only in order of
    // first row.
    std::sort(ranges.begin(), ranges.end(),
              [](const Span& a, const Span& b) { return a.first < b.first; });
    for (const Span& range : std::as_const(ranges)) {
        // Ranges may overlap or touch (a row selected twice by two gestures).
        if (!spans_.isEmpty() && range.first <= spans_.last().last + 1) {
            // Rows 2-5, 4-9 and 10-12 become the single run 2-12. The maximum matters when a range
            // lies inside the run, as 3-4 does in 2-9.
            spans_.last().last = std::max(spans_.last().last, range.last);
        } else {
            spans_.append(range);
        }
    }
    for (const Span& span : std::as_const(spans_)) {
        count_ += span.last - span.first + 1;
    }
}

int SelectedRowSpans::RowAt(int index) const {
    if (index < 0) {
        return -1;
    }
    // With runs 2-4 and 8-9, index 3 skips the first run's three rows, becomes 0 and gives row 8.
    for (const Span& span : spans_) {
        const int length = span.last - span.first + 1;
        if (index < length) {
            return span.first + index;
        }
        index -= length;
    }
    return -1;
}

// Builds one entry per selected row, so for large selections Spans() is the cheaper way to walk
// them.
QList<int> SelectedRowSpans::Rows() const {
    QList<int> rows;
    rows.reserve(count_);
    for (const Span& span : spans_) {
        for (int row = span.first; row <= span.last; ++row) {
            rows.append(row);
        }
    }
    return rows;
}

} // namespace korvex
