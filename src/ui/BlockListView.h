#pragma once

#include <QPoint>
#include <QTreeView>

namespace korvex {

// The block list in report view. It reports a mouse button release with its
// position (the popup opens on a right-button release), and the keyboard's
// requests for a popup: the context-menu key and Shift+F10. A cell too
// narrow for its text shows the whole text as its tooltip.
class BlockListView : public QTreeView {
    Q_OBJECT
public:
    explicit BlockListView(QWidget* parent = nullptr);

signals:
    // position is in the view's viewport coordinates.
    void MouseUp(Qt::MouseButton button, QPoint position);
    void KeyboardMenu();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // Whether the cell is narrower than its content, so that its text is cut.
    bool IsElided(const QModelIndex& index) const;
};

} // namespace korvex
