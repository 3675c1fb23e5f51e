/*
 * Presents the block list to assistive technology as a table of cells, with row selection. Cell
 * and header interfaces are made on first request, registered with Qt and remembered by id in
 * cells_ and headers_. Row, column and selection answers are read from the view and its models at
 * each call. The cell cache is keyed by position, so modelChange must empty it when positions may
 * shift; the headers stay until the table is destroyed.
 */
#include "ui/accessibility/views/BlockListAccessible.h"

#include "ui/accessibility/views/BlockListCellAccessible.h"
#include "ui/accessibility/views/BlockListHeaderAccessible.h"
#include "ui/list/BlockListView.h"
#include "ui/list/SelectedRowSpans.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QItemSelectionModel>

namespace korvex {

namespace {

QAccessibleInterface* Create(const QString& className, QObject* object) {
    if (className == QLatin1String(BlockListView::staticMetaObject.className()) &&
        object != nullptr && object->isWidgetType()) {
        return new BlockListAccessible(static_cast<BlockListView*>(object));
    }
    return nullptr;
}

} // namespace

BlockListAccessible::BlockListAccessible(BlockListView* view)
    : QAccessibleWidget(view, QAccessible::Table) {}

// The interfaces were registered by this table and are known to it by id, so it also deletes them.
BlockListAccessible::~BlockListAccessible() {
    ForgetCells();
    for (const QAccessible::Id id : std::as_const(headers_)) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

// Returns the one interface kept for a column, making it on first use; null for a column out of
// range. What is remembered is the id, not the pointer, and Qt resolves it at each call.
QAccessibleInterface* BlockListAccessible::HeaderCell(int column) const {
    if (column < 0 || column >= columnCount()) {
        return nullptr;
    }
    if (const auto found = headers_.constFind(column); found != headers_.constEnd()) {
        return QAccessible::accessibleInterface(found.value());
    }
    auto* header = new BlockListHeaderAccessible(View(), column);
    headers_.insert(column, QAccessible::registerAccessibleInterface(header));
    return header;
}

void BlockListAccessible::Install() {
    static const bool installed = [] {
        QAccessible::installFactory(&Create);
        return true;
    }();
    (void)installed;
}

BlockListView* BlockListAccessible::View() const {
    return static_cast<BlockListView*>(widget());
}

void* BlockListAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TableInterface) {
        // The casts pick the right base class part of this object; a void* made directly from this
        // could point at another part.
        return static_cast<QAccessibleTableInterface*>(this);
    }
#ifdef KORVEX_ACCESSIBLE_SELECTION
    if (type == QAccessible::SelectionInterface) {
        return static_cast<QAccessibleSelectionInterface*>(this);
    }
#endif
    return QAccessibleWidget::interface_cast(type);
}

int BlockListAccessible::rowCount() const {
    const BlockListView* view = View();
    return view->model() != nullptr ? view->model()->rowCount(view->rootIndex()) : 0;
}

int BlockListAccessible::columnCount() const {
    const BlockListView* view = View();
    return view->model() != nullptr ? view->model()->columnCount(view->rootIndex()) : 0;
}

// Returns the same interface for a position until ForgetCells runs, and null outside the table.
QAccessibleInterface* BlockListAccessible::cellAt(int row, int column) const {
    const int columns = columnCount();
    // With no rows, the first row's cell is the column's header: Qt's bridge
    // reads a column's header from that cell, and a screen reader then still
    // hears the columns' names.
    if (row == 0 && rowCount() == 0) {
        // The header is not entered in cells_, so once rows arrive, row 0 gets ordinary cells.
        return HeaderCell(column);
    }
    if (row < 0 || row >= rowCount() || column < 0 || column >= columns) {
        return nullptr;
    }
    // Cells are numbered row by row: with 3 columns, row 2, column 1 has key 7. The product is
    // formed in 64 bits. The key depends on the column count, so cached entries are valid only
    // while that stays the same.
    const qint64 key = static_cast<qint64>(row) * columns + column;
    const auto found = cells_.constFind(key);
    if (found != cells_.constEnd()) {
        return QAccessible::accessibleInterface(found.value());
    }
    auto* cell = new BlockListCellAccessible(View(), row, column);
    cells_.insert(key, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

int BlockListAccessible::childCount() const {
    // Headers are not counted, so an empty list has no children, although cellAt still answers for
    // its row 0.
    return rowCount() * columnCount();
}

// Undoes the numbering of indexOfChild: with 3 columns, child 7 is row 2, column 1. Testing
// columns first keeps the division from dividing by zero.
QAccessibleInterface* BlockListAccessible::child(int index) const {
    const int columns = columnCount();
    return columns > 0 && index >= 0 && index < childCount()
               ? cellAt(index / columns, index % columns)
               : nullptr;
}

int BlockListAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (child == nullptr || child->role() != QAccessible::Cell) {
        return -1;
    }
    auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
    // A cell of another table would give a plausible but wrong index, so the owner is compared as
    // well as the role.
    if (cell == nullptr || cell->table() != this) {
        return -1;
    }
    return cell->rowIndex() * columnCount() + cell->columnIndex();
}

QAccessibleInterface* BlockListAccessible::childAt(int x, int y) const {
    const BlockListView* view = View();
    // The point arrives in screen coordinates, while indexAt expects the viewport's; a point on no
    // cell gives an invalid index and so null.
    const QModelIndex index = view->indexAt(view->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
}

QAccessibleInterface* BlockListAccessible::focusChild() const {
    const QModelIndex current = View()->currentIndex();
    // The current cell counts as focused only while the view itself has the keyboard focus.
    return View()->hasFocus() && current.isValid() ? cellAt(current.row(), current.column())
                                                   : nullptr;
}

QString BlockListAccessible::columnDescription(int column) const {
    const BlockListView* view = View();
    return view->model() != nullptr ? view->model()->headerData(column, Qt::Horizontal).toString()
                                    : QString();
}

QList<int> BlockListAccessible::selectedRows() const {
    return SelectedRowSpans(View()->selectionModel()).Rows();
}

int BlockListAccessible::selectedRowCount() const {
    return SelectedRowSpans(View()->selectionModel()).Count();
}

int BlockListAccessible::selectedCellCount() const {
    // Selection goes by whole rows, so 2 selected rows of 3 columns make 6 cells.
    return selectedRowCount() * columnCount();
}

// Makes and caches an interface for each selected cell not asked for before; SelectedCell reaches
// a single one without building this list.
QList<QAccessibleInterface*> BlockListAccessible::selectedCells() const {
    QList<QAccessibleInterface*> cells;
    for (const int row : selectedRows()) {
        for (int column = 0; column < columnCount(); ++column) {
            cells.append(cellAt(row, column));
        }
    }
    return cells;
}

QAccessibleInterface* BlockListAccessible::SelectedCell(int index) const {
    const int columns = columnCount();
    if (columns <= 0 || index < 0) {
        return nullptr;
    }
    // The index counts cells across the selected rows only: with 3 columns, index 7 is column 1 of
    // the selected row at position 2, counted from 0, whatever its row number in the list. A
    // negative row means there is no such row.
    const int row = SelectedRowSpans(View()->selectionModel()).RowAt(index / columns);
    return row >= 0 ? cellAt(row, index % columns) : nullptr;
}

bool BlockListAccessible::isRowSelected(int row) const {
    const QItemSelectionModel* selection = View()->selectionModel();
    return selection != nullptr && selection->isRowSelected(row, View()->rootIndex());
}

// Selects through the selection model, and returns false without changing anything when there is
// no such row or the view allows no selection.
bool BlockListAccessible::selectRow(int row) {
    BlockListView* view = View();
    if (view->model() == nullptr || view->selectionModel() == nullptr || row < 0 ||
        row >= rowCount() || view->selectionMode() == QAbstractItemView::NoSelection) {
        return false;
    }
    // Where several rows may be selected, the row is added to them, as
    // Ctrl+click adds it; either way it becomes the current row.
    const QItemSelectionModel::SelectionFlags how =
        view->selectionMode() == QAbstractItemView::SingleSelection
            ? QItemSelectionModel::ClearAndSelect
            : QItemSelectionModel::Select;
    view->selectionModel()->setCurrentIndex(view->model()->index(row, 0, view->rootIndex()),
                                            how | QItemSelectionModel::Rows);
    return true;
}

bool BlockListAccessible::unselectRow(int row) {
    BlockListView* view = View();
    // isRowSelected is false for a row outside the list and when there is no selection model, so
    // it also covers those cases for the call below.
    if (view->model() == nullptr || !isRowSelected(row)) {
        return false;
    }
    // Only the selection changes; the current row stays where it was.
    view->selectionModel()->select(view->model()->index(row, 0, view->rootIndex()),
                                   QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    return true;
}

// Gives -1 for null and for a cell that is not this table's. indexOfChild has already shown that
// the cell interface exists, so it is used below without another test.
int BlockListAccessible::RowOf(QAccessibleInterface* cell) const {
    if (cell == nullptr || indexOfChild(cell) < 0) {
        return -1;
    }
    return cell->tableCellInterface()->rowIndex();
}

bool BlockListAccessible::IsCellSelected(QAccessibleInterface* cell) const {
    const int row = RowOf(cell);
    return row >= 0 && isRowSelected(row);
}

// True when the selection request was accepted; asking to unselect a row that is not selected
// gives false.
bool BlockListAccessible::SelectRowOf(QAccessibleInterface* cell, bool selected) {
    const int row = RowOf(cell);
    if (row < 0) {
        return false;
    }
    return selected ? selectRow(row) : unselectRow(row);
}

bool BlockListAccessible::SelectAllRows() {
    BlockListView* view = View();
    // A view limited to one row cannot meet this request, so it is refused along with an empty
    // list.
    if (view->model() == nullptr || view->selectionModel() == nullptr || rowCount() == 0 ||
        view->selectionMode() == QAbstractItemView::NoSelection ||
        view->selectionMode() == QAbstractItemView::SingleSelection) {
        return false;
    }
    view->selectAll();
    return true;
}

bool BlockListAccessible::ClearSelection() {
    BlockListView* view = View();
    if (view->selectionModel() == nullptr) {
        return false;
    }
    // Clears the selection but keeps the current index, so the keyboard position is not lost.
    view->clearSelection();
    return true;
}

void BlockListAccessible::modelChange(QAccessibleTableModelChangeEvent* event) {
    // Rows added at the end and changed data leave every cell where it was.
    const bool appended =
        event->modelChangeType() == QAccessibleTableModelChangeEvent::RowsInserted &&
        event->firstRow() >= rowCount() - (event->lastRow() - event->firstRow() + 1);
    // rowCount() is taken to include the new rows already. Rows 10 to 12 added to 10 rows give 13
    // - 3 = 10, and 10 >= 10 means appended, so the cells are kept; rows 4 to 6 inserted into the
    // same list give 4 >= 10, false, and the cells are dropped. Keeping them matters while a list
    // grows, as earlier rows then keep their interfaces.
    if (!appended && event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged) {
        ForgetCells();
    }
}

// Deletes the interfaces themselves, so pointers obtained from cellAt earlier must not be used
// afterwards.
void BlockListAccessible::ForgetCells() {
    for (const QAccessible::Id id : std::as_const(cells_)) {
        QAccessible::deleteAccessibleInterface(id);
    }
    // Without this, cellAt would find ids whose interfaces are gone.
    cells_.clear();
}

} // namespace korvex
