#include "ui/list/BlockColumnFit.h"

#include "ui/list/BlockListView.h"

#include <QAbstractItemModel>
#include <QFontMetricsF>

#include <cmath>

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
    const QFontMetricsF metrics(view.font());
    const int cell = view.CellSizeHint(last).width();
    const int around = cell - static_cast<int>(std::ceil(metrics.horizontalAdvance(shown)));
    // Digits may differ in width: the widest one in every place.
    QChar widest = QLatin1Char('0');
    for (char digit = '1'; digit <= '9'; ++digit) {
        if (metrics.horizontalAdvance(QLatin1Char(digit)) > metrics.horizontalAdvance(widest)) {
            widest = QLatin1Char(digit);
        }
    }
    const auto digits = QString::number(largest).size();
    const QString widestNumber(digits, widest);
    return std::max(cell,
                    around + static_cast<int>(std::ceil(metrics.horizontalAdvance(widestNumber))));
}

void BlockColumnFit::Apply(BlockListView& view, int column, int describedWidth) {
    const int rows = view.model() != nullptr ? view.model()->rowCount() : 0;
    view.setColumnWidth(column, std::max(describedWidth, Needed(view, column, rows)));
}

} // namespace korvex
