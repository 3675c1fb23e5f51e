#include "ui/windows/PathComboBox.h"

#include "ui/windows/PathComboBoxAccessible.h"

namespace korvex {

PathComboBox::PathComboBox(QWidget* parent) : QComboBox(parent) {
    PathComboBoxAccessible::Install();
    connect(this, &QComboBox::currentIndexChanged, this, [this] { setToolTip(currentText()); });
    connect(model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                for (int row = first; row <= last; ++row) {
                    setItemData(row, itemText(row), Qt::ToolTipRole);
                }
            });
}

} // namespace korvex
