#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QtGlobal>

// Qt's accessibility has a selection interface from 6.5 on: with it the
// block list offers AT-SPI's Selection too (its items are the cells of the
// selected rows); before, its selection is read through the table.
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
#define KORVEX_ACCESSIBLE_SELECTION 1
#endif

namespace korvex {

class BlockListView;

// What assistive technology sees of the block list: a table of rows of three
// cells (name, block number, size) with the column headers' texts as the
// columns' descriptions, its selection and its current cell. Qt gives its own
// views such an interface; the block list, a view of its own, gets this one.
// Cells are made when asked for and kept until the rows change other than by
// rows added at the end. A selection of millions of rows is counted, and its
// n-th cell found, by its runs of rows, not row by row.
class BlockListAccessible : public QAccessibleWidget,
                            public QAccessibleTableInterface
#ifdef KORVEX_ACCESSIBLE_SELECTION
    ,
                            public QAccessibleSelectionInterface
#endif
{
public:
    explicit BlockListAccessible(BlockListView* view);
    ~BlockListAccessible() override;

    // Makes Qt use this interface for every block list.
    static void Install();

    void* interface_cast(QAccessible::InterfaceType type) override;

    // The cells, row by row.
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    QAccessibleInterface* caption() const override {
        return nullptr;
    }
    QAccessibleInterface* summary() const override {
        return nullptr;
    }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override {
        return {};
    }
    int columnCount() const override;
    int rowCount() const override;
    int selectedColumnCount() const override {
        return 0;
    }
    int selectedRowCount() const override;
    QList<int> selectedColumns() const override {
        return {};
    }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override {
        return false;
    }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override {
        return false;
    }
    bool unselectRow(int row) override;
    bool unselectColumn(int) override {
        return false;
    }
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

#ifdef KORVEX_ACCESSIBLE_SELECTION
    int selectedItemCount() const override {
        return selectedCellCount();
    }
    QList<QAccessibleInterface*> selectedItems() const override {
        return selectedCells();
    }
    QAccessibleInterface* selectedItem(int index) const override {
        return SelectedCell(index);
    }
    bool isSelected(QAccessibleInterface* item) const override {
        return IsCellSelected(item);
    }
    bool select(QAccessibleInterface* item) override {
        return SelectRowOf(item, true);
    }
    bool unselect(QAccessibleInterface* item) override {
        return SelectRowOf(item, false);
    }
    bool selectAll() override {
        return SelectAllRows();
    }
    bool clear() override {
        return ClearSelection();
    }
#endif

    // The selection by its cells, row by row: the index-th selected cell,
    // whether a cell's row is selected, a cell's row added to the selection
    // or taken out of it, every row, none.
    QAccessibleInterface* SelectedCell(int index) const;
    bool IsCellSelected(QAccessibleInterface* cell) const;
    bool SelectRowOf(QAccessibleInterface* cell, bool selected);
    bool SelectAllRows();
    bool ClearSelection();

    BlockListView* View() const;
    // The column's header, made when first asked for.
    QAccessibleInterface* HeaderCell(int column) const;

private:
    void ForgetCells();
    // The row of one of this table's cells, or -1.
    int RowOf(QAccessibleInterface* cell) const;

    mutable QHash<qint64, QAccessible::Id> cells_;
    mutable QHash<int, QAccessible::Id> headers_;
};

} // namespace korvex
