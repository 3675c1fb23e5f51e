/*
 * Describes one column header from the view's model and header widget, read at each call.
 * isValid() is the gate for text, place and visibility: it confirms that the view and model exist
 * and that the column is in range. The parent is the view's interface, as it is for the cells.
 */
#include "ui/accessibility/views/BlockListHeaderAccessible.h"

#include "ui/list/BlockListView.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QWindow>

namespace korvex {

BlockListHeaderAccessible::BlockListHeaderAccessible(BlockListView* view, int column)
    : view_(view), column_(column) {}

void* BlockListHeaderAccessible::interface_cast(QAccessible::InterfaceType type) {
    return type == QAccessible::TableCellInterface
               ? static_cast<QAccessibleTableCellInterface*>(this)
               : nullptr;
}

QList<QAccessibleInterface*> BlockListHeaderAccessible::columnHeaderCells() const {
    // The method is const but the list holds non-const pointers, hence the cast; the header is
    // handed out as its own column header.
    return {const_cast<BlockListHeaderAccessible*>(this)};
}

bool BlockListHeaderAccessible::isValid() const {
    return !view_.isNull() && view_->model() != nullptr && column_ >= 0 &&
           column_ < view_->model()->columnCount();
}

QWindow* BlockListHeaderAccessible::window() const {
    return view_.isNull() ? nullptr : view_->window()->windowHandle();
}

QAccessibleInterface* BlockListHeaderAccessible::parent() const {
    return view_.isNull() ? nullptr : QAccessible::queryAccessibleInterface(view_.data());
}

QString BlockListHeaderAccessible::text(QAccessible::Text kind) const {
    if (kind != QAccessible::Name || !isValid()) {
        return {};
    }
    return view_->model()->headerData(column_, Qt::Horizontal).toString();
}

QRect BlockListHeaderAccessible::rect() const {
    if (!isValid()) {
        return {};
    }
    const QHeaderView* header = view_->header();
    // The section's position counts from the header's viewport and follows horizontal scrolling,
    // so a column scrolled off to the left gets a negative x.
    const QRect local(header->sectionViewportPosition(column_), 0, header->sectionSize(column_),
                      header->height());
    return QRect(header->viewport()->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::State BlockListHeaderAccessible::state() const {
    QAccessible::State state;
    // isValid() has to come first: it stops the test before view_ is followed when the view is
    // gone.
    state.invisible = !isValid() || !view_->header()->isVisible();
    return state;
}

} // namespace korvex
