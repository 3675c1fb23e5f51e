#include "BlockListView.h"

#include <QAbstractItemDelegate>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>

namespace korvex {

BlockListView::BlockListView(QWidget* parent) : QTreeView(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

void BlockListView::mouseReleaseEvent(QMouseEvent* event) {
    QTreeView::mouseReleaseEvent(event);
    emit MouseUp(event->button(), event->position().toPoint());
}

void BlockListView::keyPressEvent(QKeyEvent* event) {
    const bool menuKey = event->key() == Qt::Key_Menu;
    const bool shiftF10 =
        event->key() == Qt::Key_F10 && (event->modifiers() & Qt::ShiftModifier) != 0;
    if (menuKey || shiftF10) {
        event->accept();
        emit KeyboardMenu();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void BlockListView::contextMenuEvent(QContextMenuEvent* event) {
    // A mouse popup opens on the button's release; the event that comes with
    // the press is not used. The keyboard's request opens it at the row.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        event->accept();
        emit KeyboardMenu();
        return;
    }
    event->accept();
}

bool BlockListView::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) {
        return QTreeView::viewportEvent(event);
    }
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    if (index.isValid() && IsElided(index)) {
        QToolTip::showText(help->globalPos(), index.data(Qt::DisplayRole).toString(), viewport(),
                           visualRect(index));
    } else {
        QToolTip::hideText();
    }
    return true;
}

bool BlockListView::IsElided(const QModelIndex& index) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    // The delegate asks for the room it would draw the icon and the whole
    // text in, by the same measures it draws with.
    const QAbstractItemDelegate* delegate = itemDelegateForIndex(index);
    return delegate != nullptr && delegate->sizeHint(option, index).width() > option.rect.width();
}

} // namespace korvex
