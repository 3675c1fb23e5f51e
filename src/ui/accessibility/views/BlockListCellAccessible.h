/*
 * Declares a leaf of the accessibility tree: a cell with no children and no QObject, whose parent
 * and table are both the view's interface. It stores just a guarded view pointer and a position,
 * and the rest is asked of the view through Index() when needed.
 */
#pragma once

#include <QAccessibleInterface>
#include <QPointer>

namespace korvex {

class BlockListView;

// One cell of the block list for assistive technology: its text, place,
// selection and focus.
class BlockListCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    BlockListCellAccessible(BlockListView* view, int row, int column);

    void* interface_cast(QAccessible::InterfaceType type) override;

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override;
    // Cells can't be edited from here, so new text is dropped.
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override;

    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    QModelIndex Index() const;

    // Becomes null when the view is destroyed, so a cell that outlives its view can still be asked
    // and answers as invalid.
    QPointer<BlockListView> view_;
    // Names a place in the table, not a block: if the rows are reordered, the same cell object
    // speaks for whatever now stands at this row.
    int row_;
    int column_;
};

} // namespace korvex
