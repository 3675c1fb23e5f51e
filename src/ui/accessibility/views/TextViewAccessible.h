#pragma once

#include "ui/accessibility/ReadOnlyTextAccessible.h"

namespace korvex {

class TextView;

// What assistive technologies see of a TextView: a read-only, multi-line
// text whose value is the text on screen, with the whole text, the caret and
// the selection through the text interface. Offsets are the text's positions,
// one character per byte; lines, words and characters are answered from the
// line they lie in, so no request decodes more than it returns.
class TextViewAccessible : public ReadOnlyTextAccessible {
public:
    explicit TextViewAccessible(TextView* view);

    // Makes Qt ask this class for every TextView; once per program.
    static void Install();

    using ReadOnlyTextAccessible::text;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    TextView* View() const;
    QString VisibleText() const override;
    // The unit of the boundary type that holds offset, as [start, end).
    void UnitAt(int offset, QAccessible::TextBoundaryType type, int& start, int& end) const;
    QString Answer(int start, int end, int* startOffset, int* endOffset) const;
};

} // namespace korvex
