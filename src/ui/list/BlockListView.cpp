#include "ui/list/BlockListView.h"

#include "ui/accessibility/views/BlockListAccessible.h"

#include <QAbstractItemDelegate>
#include <QAccessible>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>

#include <algorithm>

namespace korvex {

BlockListView::BlockListView(QWidget* parent)
    : QAbstractItemView(parent), header_(new QHeaderView(Qt::Horizontal, this)) {
    BlockListAccessible::Install();
    header_->setObjectName(QStringLiteral("lstFilesHeader"));
    header_->setSectionsClickable(false);
    header_->setHighlightSections(false);
    header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // Selected rows are dragged out as files; a press on a row that is not
    // selected still selects, and its drag selects a range.
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    connect(header_, &QHeaderView::sectionResized, this, [this] {
        UpdateScrollBars();
        viewport()->update();
    });
    connect(header_, &QHeaderView::geometriesChanged, this, &BlockListView::updateGeometries);
    // The row height follows the font and the icon size; it is worked out
    // when first needed, after the window has set both.
    connect(this, &QAbstractItemView::iconSizeChanged, this, &BlockListView::UpdateRowHeight);
}

BlockListView::~BlockListView() {
    // The header goes with the widget's children, after this object has
    // stopped being a block list; it must not call back into it.
    disconnect(header_, nullptr, this, nullptr);
}

// The geometry comes last because it needs both: the header's height is measured from the model's
// first title, the horizontal range from the header's columns.
void BlockListView::setModel(QAbstractItemModel* model) {
    QAbstractItemView::setModel(model);
    header_->setModel(model);
    updateGeometries();
}

void BlockListView::setColumnWidth(int column, int width) {
    header_->resizeSection(column, width);
}

int BlockListView::columnWidth(int column) const {
    return header_->sectionSize(column);
}

int BlockListView::RowCount() const {
    return model() != nullptr ? model()->rowCount(rootIndex()) : 0;
}

int BlockListView::FirstRow() const {
    return verticalScrollBar()->value();
}

// A row cut off at the bottom is not counted: a viewport of 250 pixels with rows of 20 holds 12.
// The minimum of 1 keeps page moves going when the viewport is lower than a row.
int BlockListView::WholeRows() const {
    return std::max(1, viewport()->height() / RowHeight());
}

// The result is not limited to existing rows; callers check or clamp it. With rows of 20 and first
// row 5, y = -1 gives row 4, where plain division would round towards zero and give 5.
int BlockListView::RowAt(int y) const {
    // Rounded down, also above the viewport.
    const int steps = y >= 0 ? y / RowHeight() : -((-y + RowHeight() - 1) / RowHeight());
    return FirstRow() + steps;
}

// Both rows are inclusive: with first row 5 and rows of 20, rows 7 to 9 start at y = 40 and are 60
// high. The width reaches at least the viewport's right edge, also when scrolled sideways or when
// the columns are narrower.
QRect BlockListView::RowsRect(int first, int last) const {
    const int left = -horizontalOffset();
    const int width = std::max(header_->length(), viewport()->width() + horizontalOffset());
    return QRect(left, (first - FirstRow()) * RowHeight(), width, (last - first + 1) * RowHeight());
}

// Zero stands for a height not yet measured. A measured height is at least 1, as RowAt and
// WholeRows divide by it.
int BlockListView::RowHeight() const {
    if (rowHeight_ == 0) {
        // The height the item delegate gives a row with text and an icon.
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.features |= QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
        option.text = QStringLiteral("Xg");
        if (!option.decorationSize.isValid()) {
            option.decorationSize = QSize(16, 16);
        }
        const QSize size =
            style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this);
        rowHeight_ = std::max(1, size.height());
    }
    return rowHeight_;
}

void BlockListView::UpdateRowHeight() {
    rowHeight_ = 0;
    if (!isVisible()) {
        return; // worked out when needed
    }
    // The number of whole rows depends on the row height, so the vertical range is out of date as
    // soon as the height changes.
    UpdateScrollBars();
    viewport()->update();
}

void BlockListView::UpdateScrollBars() {
    // Vertically one step per row, so the range never needs the rows'
    // heights summed; sideways in pixels across the columns.
    const int rows = RowCount();
    const int whole = WholeRows();
    QScrollBar* vertical = verticalScrollBar();
    // With 1000 rows and 12 whole ones the range ends at 988, where rows 988 to 999 fill the
    // viewport. A list that fits has the range 0 to 0.
    vertical->setRange(0, std::max(0, rows - whole));
    vertical->setPageStep(whole);
    vertical->setSingleStep(1);
    QScrollBar* horizontal = horizontalScrollBar();
    const int width = viewport()->width();
    horizontal->setRange(0, std::max(0, header_->length() - width));
    horizontal->setPageStep(width);
    horizontal->setSingleStep(std::max(1, RowHeight()));
}

int BlockListView::HeaderHeight() const {
    // The header's size hint, but measured in the header's own font: the
    // hint measures in bold, for highlighted sections this header never
    // shows, and loading that font costs a noticeable part of the start-up.
    QStyleOptionHeader option;
    option.initFrom(header_);
    option.orientation = Qt::Horizontal;
    option.fontMetrics = header_->fontMetrics();
    option.text = model() != nullptr ? model()->headerData(0, Qt::Horizontal).toString()
                                     : QStringLiteral("Xg");
    return style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header_).height();
}

// The margin is set first because it moves the viewport down; the header is then placed in the
// strip this frees, directly above the viewport. A hidden header takes no strip.
void BlockListView::updateGeometries() {
    const int height = header_->isHidden() ? 0 : HeaderHeight();
    setViewportMargins(0, height, 0, 0);
    const QRect area = viewport()->geometry();
    header_->setGeometry(area.left(), area.top() - height, area.width(), height);
    header_->setOffset(horizontalScrollBar()->value());
    UpdateScrollBars();
    QAbstractItemView::updateGeometries();
}

void BlockListView::reset() {
    QAbstractItemView::reset();
    UpdateScrollBars();
    viewport()->update();
}

// The row after the whole ones may be partly visible and so counts as shown: with first row 0 and
// 12 whole rows, an insertion at row 12 repaints and one at row 13 does not.
void BlockListView::rowsInserted(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsInserted(parent, start, end);
    if (parent != rootIndex()) {
        return;
    }
    UpdateScrollBars();
    // Rows added below the visible ones change only the scroll bar.
    if (start <= FirstRow() + WholeRows()) {
        viewport()->update();
    }
}

void BlockListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QAbstractItemView::currentChanged(current, previous);
    // The focus frame spans the row.
    for (const QModelIndex& index : {previous, current}) {
        if (index.isValid()) {
            viewport()->update(RowsRect(index.row(), index.row()));
        }
    }
    // Assistive technology follows the current cell.
    if (QAccessible::isActive() && current.isValid() && hasFocus() && model() != nullptr) {
        QAccessibleEvent event(this, QAccessible::Focus);
        // The child number counts cells row by row, as the table interface does: row 4, column 1
        // of three columns is child 13.
        event.setChild(current.row() * model()->columnCount(rootIndex()) + current.column());
        QAccessible::updateAccessibility(&event);
    }
}

// The result is in viewport coordinates and is not clipped: a row above the first one shown gets a
// negative y. Only invalid, foreign or hidden-column indexes give an empty rectangle.
QRect BlockListView::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.parent() != rootIndex() ||
        header_->isSectionHidden(index.column())) {
        return {};
    }
    return QRect(header_->sectionViewportPosition(index.column()),
                 (index.row() - FirstRow()) * RowHeight(), header_->sectionSize(index.column()),
                 RowHeight());
}

QModelIndex BlockListView::indexAt(const QPoint& point) const {
    // Points above the viewport are turned away here, since RowAt would give them a real row that
    // is scrolled out of sight.
    if (model() == nullptr || point.y() < 0) {
        return {};
    }
    const int row = RowAt(point.y());
    const int column = header_->logicalIndexAt(point.x());
    if (row < 0 || row >= RowCount() || column < 0) {
        return {};
    }
    return model()->index(row, column, rootIndex());
}

// The rows computed here may lie outside the range, as when centring row 0; the scroll bar limits
// them when the value is set.
void BlockListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid() || index.parent() != rootIndex()) {
        return;
    }
    const int row = index.row();
    const int whole = WholeRows();
    QScrollBar* vertical = verticalScrollBar();
    int top = vertical->value();
    switch (hint) {
    case PositionAtTop:
        top = row;
        break;
    case PositionAtBottom:
        top = row - whole + 1;
        break;
    case PositionAtCenter:
        top = row - whole / 2;
        break;
    case EnsureVisible:
        if (row < top) {
            top = row;
        } else if (row >= top + whole) {
            // Scrolls just far enough to make the row the lowest whole one: with 12 whole rows,
            // row 25 gives top row 14.
            top = row - whole + 1;
        }
        break;
    }
    vertical->setValue(top);

    QScrollBar* horizontal = horizontalScrollBar();
    const int left = header_->sectionPosition(index.column());
    const int right = left + header_->sectionSize(index.column());
    const int width = viewport()->width();
    if (left < horizontal->value()) {
        horizontal->setValue(left);
    } else if (right > horizontal->value() + width) {
        // A column wider than the viewport shows its left edge: from 100 to 500 in a width of 300,
        // the smaller of 100 and 200 is taken.
        horizontal->setValue(std::min(left, right - width));
    }
}

// Only computes the target index; apart from sideways scrolling nothing moves here. Without a
// current row, any action starts at the first one.
QModelIndex BlockListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
    const int rows = RowCount();
    if (rows == 0) {
        return {};
    }
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        return model()->index(0, 0, rootIndex());
    }
    int row = current.row();
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        --row;
        break;
    case MoveDown:
    case MoveNext:
        ++row;
        break;
    case MovePageUp:
        row -= WholeRows();
        break;
    case MovePageDown:
        row += WholeRows();
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = rows - 1;
        break;
    case MoveLeft:
    case MoveRight: {
        // As in a list: sideways is scrolling.
        QScrollBar* bar = horizontalScrollBar();
        bar->setValue(bar->value() + (cursorAction == MoveLeft ? -1 : 1) * bar->singleStep());
        // Returning the current index leaves the current row as it is while the columns scroll.
        return current;
    }
    }
    // Steps past either end stop there: a page up of 12 from row 5 gives row 0.
    return model()->index(std::clamp(row, 0, rows - 1), current.column(), rootIndex());
}

int BlockListView::horizontalOffset() const {
    return horizontalScrollBar()->value();
}

// In pixels, unlike the scroll bar's value, which counts rows.
int BlockListView::verticalOffset() const {
    return FirstRow() * RowHeight();
}

bool BlockListView::isIndexHidden(const QModelIndex&) const {
    return false;
}

// Turns a rectangle in the viewport into a block of whole rows. All columns have to be in the
// selection, because paintEvent marks a row as selected only if isRowSelected finds every cell of
// it selected.
void BlockListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    const int rows = RowCount();
    const int columns = header_->count();
    if (selectionModel() == nullptr || rows == 0 || columns == 0) {
        return;
    }
    // Dragging upwards gives a rectangle whose bottom lies above its top; normalizing puts the
    // rows in ascending order.
    const QRect area = rect.normalized();
    const int first = std::clamp(RowAt(area.top()), 0, rows - 1);
    const int last = std::clamp(RowAt(area.bottom()), 0, rows - 1);
    const QItemSelection selection(model()->index(first, 0, rootIndex()),
                                   model()->index(last, columns - 1, rootIndex()));
    selectionModel()->select(selection, command);
}

QRegion BlockListView::visualRegionForSelection(const QItemSelection& selection) const {
    // Only the visible part of each range, so a range of any length costs
    // the same.
    const int firstShown = FirstRow();
    // One more than the last whole row, to take in a row that is partly visible at the bottom.
    const int lastShown = firstShown + WholeRows();
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.parent() != rootIndex()) {
            continue;
        }
        const int first = std::max(range.top(), firstShown);
        const int last = std::min(range.bottom(), lastShown);
        if (first <= last) {
            region += RowsRect(first, last);
        }
    }
    return region;
}

// The vertical difference is in rows, not pixels, so the viewport is repainted and not shifted by
// it. The header is a separate widget and has to be given the new horizontal offset.
void BlockListView::scrollContentsBy(int dx, int dy) {
    if (dx != 0) {
        header_->setOffset(horizontalScrollBar()->value());
    }
    if (dx != 0 || dy != 0) {
        viewport()->update();
    }
}

void BlockListView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const int rows = RowCount();
    const int columns = header_->count();
    if (rows == 0 || columns == 0) {
        return;
    }
    const QRect area = event->rect();
    // Only rows touching the area to repaint are drawn, so the cost does not grow with the length
    // of the list. The limits also cover an area below the last row, where the loop does not run.
    const int first = std::max(0, RowAt(area.top()));
    const int last = std::min(rows - 1, RowAt(area.bottom()));

    QStyleOptionViewItem base;
    initViewItemOption(&base);
    // Whole rows are selected, the icon included.
    base.showDecorationSelected = true;
    if (isActiveWindow()) {
        base.state |= QStyle::State_Active;
    } else {
        base.state &= ~QStyle::State_Active;
    }
    const QItemSelectionModel* selection = selectionModel();
    const QModelIndex current = currentIndex();
    const bool showFocus = hasFocus() && current.isValid();

    for (int row = first; row <= last; ++row) {
        const bool selected = selection != nullptr && selection->isRowSelected(row, rootIndex());
        QStyleOptionViewItem rowOption = base;
        rowOption.rect = RowsRect(row, row);
        if (selected) {
            rowOption.state |= QStyle::State_Selected;
        }
        // The row's background is drawn once over its full width before the cells, so the
        // selection also covers the space to the right of the last column.
        style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &rowOption, &painter, this);

        for (int column = 0; column < columns; ++column) {
            if (header_->isSectionHidden(column)) {
                continue;
            }
            const QModelIndex index = model()->index(row, column, rootIndex());
            QStyleOptionViewItem cell = rowOption;
            cell.rect = visualRect(index);
            // Cells wholly to the left or right of the repainted area are left out; a long row may
            // have just one column in it.
            if (cell.rect.right() < area.left() || cell.rect.left() > area.right()) {
                continue;
            }
            cell.viewItemPosition = columns == 1            ? QStyleOptionViewItem::OnlyOne
                                    : column == 0           ? QStyleOptionViewItem::Beginning
                                    : column == columns - 1 ? QStyleOptionViewItem::End
                                                            : QStyleOptionViewItem::Middle;
            itemDelegateForIndex(index)->paint(&painter, cell, index);
        }

        if (showFocus && row == current.row()) {
            QStyleOptionFocusRect focus;
            // Copies only the part that both kinds of option have in common, such as the state,
            // palette and rectangle; the rectangle is replaced next.
            focus.QStyleOption::operator=(rowOption);
            // The frame ends with the last column, while the row's background may go on to the
            // viewport's edge.
            focus.rect =
                QRect(rowOption.rect.left(), rowOption.rect.top(),
                      std::min(rowOption.rect.width(), header_->length()), rowOption.rect.height());
            focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_HasFocus;
            focus.backgroundColor =
                palette().color(selected ? QPalette::Highlight : QPalette::Base);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }
}

void BlockListView::mousePressEvent(QMouseEvent* event) {
    // With Ctrl or Shift a press changes the selection at once, as it does
    // in a list without dragging. A plain press on a selected row waits for
    // the release, so that the selected rows can be dragged together.
    if ((event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) != 0) {
        setDragEnabled(false);
        QAbstractItemView::mousePressEvent(event);
        setDragEnabled(true);
        return;
    }
    QAbstractItemView::mousePressEvent(event);
}

void BlockListView::mouseReleaseEvent(QMouseEvent* event) {
    // The base class finishes its own handling of the release before the signal goes out. The
    // signal's position is in viewport coordinates, as indexAt expects.
    QAbstractItemView::mouseReleaseEvent(event);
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
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        emit OpenRequested();
        return;
    }
    QAbstractItemView::keyPressEvent(event);
}

void BlockListView::mouseDoubleClickEvent(QMouseEvent* event) {
    QAbstractItemView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid()) {
        emit OpenRequested();
    }
}

void BlockListView::contextMenuEvent(QContextMenuEvent* event) {
    // A mouse popup opens on the button's release; the event that comes with
    // the press is not used. The keyboard's request opens it at the row.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        event->accept();
        emit KeyboardMenu();
        return;
    }
    // Accepted although nothing is done with it, as an ignored event would be passed on to the
    // parent widget.
    event->accept();
}

void BlockListView::changeEvent(QEvent* event) {
    QAbstractItemView::changeEvent(event);
    // The row height is measured from the font and by the style, so a change of either makes the
    // kept height stale.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        UpdateRowHeight();
    }
}

// Tooltips are handled wholly here: the full text is shown only for a cell too narrow for it, and
// otherwise a tooltip still open from another cell is hidden.
bool BlockListView::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) {
        return QAbstractItemView::viewportEvent(event);
    }
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    if (index.isValid() && IsElided(index)) {
        // The cell's rectangle is passed along so that the tooltip goes away once the mouse leaves
        // that cell.
        QToolTip::showText(help->globalPos(), index.data(Qt::DisplayRole).toString(), viewport(),
                           visualRect(index));
    } else {
        QToolTip::hideText();
    }
    return true;
}

// A cell that needs 180 pixels in a column of 120 is elided; one that fits exactly is not. Without
// a delegate the hint is an invalid size of width -1, so the cell counts as not elided.
bool BlockListView::IsElided(const QModelIndex& index) const {
    return CellSizeHint(index).width() > visualRect(index).width();
}

QSize BlockListView::CellSizeHint(const QModelIndex& index) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    // The delegate asks for the room it would draw the icon and the whole
    // text in, by the same measures it draws with.
    const QAbstractItemDelegate* delegate = itemDelegateForIndex(index);
    return delegate != nullptr ? delegate->sizeHint(option, index) : QSize();
}

void BlockListView::startDrag(Qt::DropActions) {
    // The window makes the drag: it knows the blocks and writes their files.
    emit DragRequested();
}

} // namespace korvex
