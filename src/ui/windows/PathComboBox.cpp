#include "ui/windows/PathComboBox.h"

#include "ui/windows/PathComboBoxAccessible.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace korvex {

PathComboBox::PathComboBox(QWidget* parent) : QComboBox(parent) {
    PathComboBoxAccessible::Install();
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        setToolTip(currentText());
        // The list's current item is its selected one, also for a screen
        // reader while the list is closed.
        if (QItemSelectionModel* selection = view()->selectionModel()) {
            selection->setCurrentIndex(model()->index(index, modelColumn(), rootModelIndex()),
                                       QItemSelectionModel::ClearAndSelect);
        }
    });
    connect(model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                for (int row = first; row <= last; ++row) {
                    setItemData(row, itemText(row), Qt::ToolTipRole);
                }
            });
}

} // namespace korvex
