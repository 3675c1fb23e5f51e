/*
 * Answers questions about one table cell by looking the cell up afresh in the live view each time.
 * Index() turns the stored row and column into a model index, and validity, text, place, selection
 * and state all start from it, so a cell whose view, model or row has gone reports itself invalid
 * instead of giving old data. Parent and column header are reached through the view's own
 * accessible interface.
 */
#include "ui/accessibility/views/BlockListCellAccessible.h"

#include "ui/accessibility/views/BlockListAccessible.h"
#include "ui/list/BlockListView.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QWidget>
#include <QWindow>

namespace korvex {

BlockListCellAccessible::BlockListCellAccessible(BlockListView* view, int row, int column)
    : view_(view), row_(row), column_(column) {}

void* BlockListCellAccessible::interface_cast(QAccessible::InterfaceType type) {
    return type == QAccessible::TableCellInterface
               ? static_cast<QAccessibleTableCellInterface*>(this)
               : nullptr;
}

// An invalid index stands for a view already destroyed, a view without a model, or a position the
// model doesn't have. A valid one proves view_ is not null, which is why callers follow view_
// after checking the index alone.
QModelIndex BlockListCellAccessible::Index() const {
    if (view_.isNull() || view_->model() == nullptr) {
        return {};
    }
    return view_->model()->index(row_, column_, view_->rootIndex());
}

bool BlockListCellAccessible::isValid() const {
    return Index().isValid();
}

QWindow* BlockListCellAccessible::window() const {
    return view_.isNull() ? nullptr : view_->window()->windowHandle();
}

QAccessibleInterface* BlockListCellAccessible::parent() const {
    return view_.isNull() ? nullptr : QAccessible::queryAccessibleInterface(view_.data());
}

QList<QAccessibleInterface*> BlockListCellAccessible::columnHeaderCells() const {
    if (view_.isNull()) {
        return {};
    }
    // The cast holds only while the interface registered for the view is a BlockListAccessible,
    // which is what that class's Install() sets up.
    auto* table =
        static_cast<BlockListAccessible*>(QAccessible::queryAccessibleInterface(view_.data()));
    QAccessibleInterface* header = table != nullptr ? table->HeaderCell(column_) : nullptr;
    return header != nullptr ? QList<QAccessibleInterface*>{header}
                             : QList<QAccessibleInterface*>{};
}

QString BlockListCellAccessible::text(QAccessible::Text kind) const {
    const QModelIndex index = Index();
    if (!index.isValid() || (kind != QAccessible::Name && kind != QAccessible::Value)) {
        return {};
    }
    return index.data(Qt::DisplayRole).toString();
}

QRect BlockListCellAccessible::rect() const {
    const QModelIndex index = Index();
    if (!index.isValid()) {
        return {};
    }
    // visualRect() counts from the viewport's corner, so the viewport, not the view, has to map it
    // to the screen.
    const QRect local = view_->visualRect(index);
    return QRect(view_->viewport()->mapToGlobal(local.topLeft()), local.size());
}

bool BlockListCellAccessible::isSelected() const {
    const QModelIndex index = Index();
    return index.isValid() && view_->selectionModel() != nullptr &&
           view_->selectionModel()->isSelected(index);
}

QAccessible::State BlockListCellAccessible::state() const {
    QAccessible::State state;
    const QModelIndex index = Index();
    if (!index.isValid()) {
        state.invalid = true;
        return state;
    }
    state.selectable = true;
    state.focusable = true;
    state.selected = isSelected();
    // Focus goes by row: while the view has focus, each cell of the current row reports it,
    // whichever column is current.
    state.focused = view_->hasFocus() && view_->currentIndex().row() == row_;
    // A cell partly scrolled out still intersects the viewport and counts as visible.
    state.invisible = !view_->viewport()->rect().intersects(view_->visualRect(index));
    return state;
}

} // namespace korvex
