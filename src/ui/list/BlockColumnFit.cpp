#include "ui/list/BlockColumnFit.h"

#include "ui/list/BlockListView.h"

#include <QAbstractItemModel>
#include <QFontMetrics>

#include <algorithm>

namespace korvex {

int BlockColumnFit::Needed(const BlockListView& view, int column, int largest) {
    const QAbstractItemModel* model = view.model();
    if (model == nullptr || model->rowCount() == 0 || largest <= 0) {
        return 0;
    }
    // The last row holds the largest number; what the list draws around a
    // cell's text is what its size hint has beside the text itself.
    const QModelIndex last = model->index(model->rowCount() - 1, column);
    const QString shown = last.data(Qt::DisplayRole).toString();
    const QFontMetrics metrics(view.font());
    const int around = view.CellSizeHint(last).width() - metrics.horizontalAdvance(shown);
    // Digits may differ in width: the widest one in every place.
    int widestDigit = 0;
    for (char digit = '0'; digit <= '9'; ++digit) {
        widestDigit = std::max(widestDigit, metrics.horizontalAdvance(QLatin1Char(digit)));
    }
    const int digits = static_cast<int>(QString::number(largest).size());
    return around + widestDigit * digits;
}

void BlockColumnFit::Apply(BlockListView& view, int column, int describedWidth) {
    const int rows = view.model() != nullptr ? view.model()->rowCount() : 0;
    view.setColumnWidth(column, std::max(describedWidth, Needed(view, column, rows)));
}

} // namespace korvex
