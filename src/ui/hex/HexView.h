#pragma once

#include "ui/text/FixedPitchView.h"
#include "viewing/HexSource.h"

#include <cstdint>
#include <memory>

class QMenu;

namespace korvex {

// A read-only hex view of one block: the lines of `hexdump -C` (see
// HexLines), of which only those on screen are laid out, from the block's
// bytes read a window at a time (HexSource), so a block of any size opens at
// once and costs the same memory. A fixed-pitch font; the vertical scroll
// bar always shown, the horizontal one only when the view is narrower than a
// line.
//
// The user selects whole lines: a click selects a line, a drag or a
// Shift+click the lines between, Shift with the moving keys extends, Ctrl+A
// selects all; Ctrl+C (or the right-click menu's Copy) copies the selected
// lines as shown, ended by line feeds; a selection made with the mouse also
// becomes the X primary selection. The arrows, Page Up/Down and Ctrl+Home/End
// move the current line, Left and Right scroll sideways, the wheel scrolls.
class HexView : public FixedPitchView {
    Q_OBJECT
public:
    // Copying more lines than this is refused (the text would take hundreds
    // of megabytes): the view beeps.
    static constexpr int64_t MaximumCopyLines = 262144;

    explicit HexView(QWidget* parent = nullptr);
    ~HexView() override;

    // Shows a block from its first line, nothing selected; nullptr shows nothing.
    void SetSource(std::unique_ptr<HexSource> source);
    const HexSource* Source() const { return source_.get(); }
    HexSource* Source() { return source_.get(); }

    int64_t LineCount() const;
    // A line as shown, empty beyond the last.
    QString LineText(int64_t line) const;
    int64_t FirstVisibleLine() const;
    // The lines on screen, separated by line feeds.
    QString VisibleText() const;

    int64_t CurrentLine() const { return caret_; }
    bool HasSelection() const { return selected_; }
    int64_t SelectionFirst() const { return std::min(anchor_, caret_); }
    int64_t SelectionLast() const { return std::max(anchor_, caret_); }
    // The selected lines as shown, each ended by a line feed.
    QString SelectedText() const;
    void SelectLines(int64_t anchor, int64_t caret);
    void SelectAll();
    // Puts the selected lines on the clipboard; false when nothing is
    // selected, too much is, or a read fails.
    bool Copy() const;
    // Makes the line of offset current and selected, shown near the top;
    // false when the block has no such byte.
    bool GoToOffset(int64_t offset);
    // Selects the lines of the bytes [offset, offset + length), the first
    // current, and scrolls them into sight (near the top when they were
    // not); false when the block has no byte at offset.
    bool SelectBytes(int64_t offset, int64_t length);

    // The width that shows a whole line beside the vertical scroll bar,
    // frame and margins included, in the view's font.
    int WholeLineWidth() const;

    QMenu* ContextMenu() const { return menu_; }

signals:
    // The first read that failed since the source was set.
    void ReadFailed(const QString& error);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void UpdateMetrics() override;
    void UpdateScrollBars() override;

private:
    // The width of a whole line with the margins on both sides.
    int LinePixels() const;
    void MoveTo(int64_t line, bool extend);
    void EnsureVisible(int64_t line);
    int64_t LineAt(int y) const;
    // The text of lines first to last, each ended by a line feed; empty
    // (and a failure reported) when a read fails.
    std::string LinesText(int64_t first, int64_t last) const;
    void Changed();

    std::unique_ptr<HexSource> source_;
    int64_t anchor_ = 0;
    int64_t caret_ = 0;
    bool selected_ = false;
    bool dragging_ = false;
    mutable bool failureReported_ = false;
    QMenu* menu_;
    QAction* copyAction_;
    QAction* selectAllAction_;
};

} // namespace korvex
