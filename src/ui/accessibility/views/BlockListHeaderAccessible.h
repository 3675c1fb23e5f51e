#pragma once

#include <QAccessibleInterface>
#include <QPointer>

namespace korvex {

class BlockListView;

// One column header of the block list for assistive technology ("Filename",
// "Block", "File Size"): what a screen reader reads as the column's header
// beside a cell (AT-SPI's get_column_header). Qt's bridge finds a column's
// header through the cell of the first row; a list with no rows offers the
// header in that cell's place, so it is a table cell too (above the rows, its
// own header).
class BlockListHeaderAccessible : public QAccessibleInterface,
                                  public QAccessibleTableCellInterface {
public:
    BlockListHeaderAccessible(BlockListView* view, int column);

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
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QAccessible::State state() const override;

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return -1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    QPointer<BlockListView> view_;
    int column_;
};

} // namespace korvex
