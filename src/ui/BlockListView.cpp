#include "BlockListView.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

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

} // namespace korvex
