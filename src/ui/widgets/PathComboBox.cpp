/*
 * Keeps the tooltips and the popup list's selection in step with the combo box, driven by two
 * signals: a change of the current index and the insertion of rows.
 */
#include "ui/widgets/PathComboBox.h"

#include "ui/accessibility/PathComboBoxAccessible.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace korvex {

PathComboBox::PathComboBox(QWidget* parent) : QComboBox(parent) {
    PathComboBoxAccessible::Install();
    // No index change has been signalled yet, so this first call sets the tooltip.
    UpdateToolTip();
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        UpdateToolTip();
        // The list's current item is its selected one, also for a screen
        // reader while the list is closed.
        if (QItemSelectionModel* selection = view()->selectionModel()) {
            selection->setCurrentIndex(model()->index(index, modelColumn(), rootModelIndex()),
                                       QItemSelectionModel::ClearAndSelect);
        }
    });
    // Connected to the model in place now: a model set later would not get its entries' tooltips
    // from here. Both ends of the range count, so first 2 and last 4 set three rows.
    connect(model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                for (int row = first; row <= last; ++row) {
                    setItemData(row, itemText(row), Qt::ToolTipRole);
                }
            });
}

QString PathComboBox::AddHint() {
    return QStringLiteral("Ctrl+O opens another archive; archive files dropped on the window are "
                          "added too.");
}

void PathComboBox::UpdateToolTip() {
    const QString path = currentText();
    setToolTip(path.isEmpty() ? AddHint() : path + QLatin1Char('\n') + AddHint());
}

} // namespace korvex
