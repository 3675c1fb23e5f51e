#pragma once

#include "ui/accessibility/ReadOnlyTextAccessible.h"

namespace korvex {

class HexView;

// What assistive technologies see of a HexView: a read-only, multi-line
// text that is the lines on screen, as they are shown; its offsets count in
// that text. The selected lines that are on screen are its selection.
class HexViewAccessible : public ReadOnlyTextAccessible {
public:
    explicit HexViewAccessible(HexView* view);

    static void Install();

    using ReadOnlyTextAccessible::text;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override;
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    HexView* View() const;
    QString VisibleText() const override;
    // The offset in the visible text where a line starts (lines on screen only).
    int LineOffset(int64_t line) const;
};

} // namespace korvex
