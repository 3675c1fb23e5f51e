#pragma once

#include <QList>

class QItemSelectionModel;

namespace korvex {

// The selected rows of a list as runs of rows, in order, without overlaps:
// a selection made by Shift+click and Ctrl+A over millions of rows is a few
// ranges, and counting or walking it should not cost a step per row.
class SelectedRowSpans {
public:
    struct Span {
        int first = 0;
        int last = 0;
    };

    explicit SelectedRowSpans(const QItemSelectionModel* selection);

    int Count() const { return count_; }
    const QList<Span>& Spans() const { return spans_; }
    // The row of the index-th selected row, or -1.
    int RowAt(int index) const;
    QList<int> Rows() const;

private:
    QList<Span> spans_;
    int count_ = 0;
};

} // namespace korvex
