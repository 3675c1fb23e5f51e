#pragma once

#include <QAccessibleWidget>
#include <QHash>

namespace korvex {

class BlockListView;

// What assistive technology sees of the block list: a table of rows of three
// cells (name, block number, size) with the column headers' texts as the
// columns' descriptions, its selection and its current cell. Qt gives its own
// views such an interface; the block list, a view of its own, gets this one.
// Cells are made when asked for and kept until the rows change other than by
// rows added at the end.
class BlockListAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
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

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override { return {}; }
    int columnCount() const override;
    int rowCount() const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override;
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

    BlockListView* View() const;
    // The column's header, made when first asked for.
    QAccessibleInterface* HeaderCell(int column) const;

private:
    void ForgetCells();

    mutable QHash<qint64, QAccessible::Id> cells_;
    mutable QHash<int, QAccessible::Id> headers_;
};

} // namespace korvex
