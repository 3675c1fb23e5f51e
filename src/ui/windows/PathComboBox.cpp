/*
 * Keeps two kinds of tooltip in step with the paths: the list's own, refreshed when the current
 * index changes, and one for each entry, set as its row is inserted.
 */
#include "ui/windows/PathComboBox.h"

#include "ui/windows/PathComboBoxAccessible.h"

namespace korvex {

PathComboBox::PathComboBox(QWidget* parent) : QComboBox(parent) {
    PathComboBoxAccessible::Install();
    UpdateToolTip();
    connect(this, &QComboBox::currentIndexChanged, this, &PathComboBox::UpdateToolTip);
    // Bound to the model in place now; rows of a model set later would get no tooltip from here.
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
