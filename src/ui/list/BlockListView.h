#pragma once

#include <QAbstractItemView>
#include <QPoint>

class QHeaderView;

namespace korvex {

// The block list in report view: one row per block under a column header,
// whole rows selected, all rows as high as one line beside a small icon.
//
// Every row has the same height, so the view keeps nothing per row: where a
// row lies follows from its number, and the vertical scroll bar counts rows.
// Adding rows costs the same however many are shown already, and rows added
// below the visible ones repaint nothing but the scroll bar. (Qt's tree and
// table views lay out or measure all rows whenever rows are added.)
//
// It reports a mouse button release with its position (the popup opens on a
// right-button release), and the keyboard's requests for a popup: the
// context-menu key and Shift+F10. A cell too narrow for its text shows the
// whole text as its tooltip.
class BlockListView : public QAbstractItemView {
    Q_OBJECT
public:
    explicit BlockListView(QWidget* parent = nullptr);
    ~BlockListView() override;

    // The column header.
    QHeaderView* header() const { return header_; }
    void setColumnWidth(int column, int width);
    int columnWidth(int column) const;
    int RowHeight() const;
    // The room a cell's icon and whole text take, as the list draws them.
    QSize CellSizeHint(const QModelIndex& index) const;

    void setModel(QAbstractItemModel* model) override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void reset() override;

signals:
    // position is in the view's viewport coordinates.
    void MouseUp(Qt::MouseButton button, QPoint position);
    void KeyboardMenu();
    // Enter or Return, or a double click with the left button on a row.
    void OpenRequested();
    // The selected rows are being dragged with the mouse.
    void DragRequested();

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // Whether the cell is narrower than its content, so that its text is cut.
    bool IsElided(const QModelIndex& index) const;
    int RowCount() const;
    int FirstRow() const;
    // Rows that fit wholly into the viewport, at least 1.
    int WholeRows() const;
    // The row at viewport height y, which may lie outside the rows.
    int RowAt(int y) const;
    // The rectangle of rows first to last across all columns, in viewport coordinates.
    QRect RowsRect(int first, int last) const;
    int HeaderHeight() const;
    void UpdateRowHeight();
    void UpdateScrollBars();

    QHeaderView* header_;
    // 0 until worked out.
    mutable int rowHeight_ = 0;
};

} // namespace korvex
