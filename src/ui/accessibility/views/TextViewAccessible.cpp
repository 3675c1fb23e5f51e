/*
 * Maps accessibility calls onto a text view, with offsets that count through the whole text and
 * not just the part on screen. Caret and selection live in the view, so reads and changes go
 * straight to it. The three methods that read a unit at, before or after an offset share one path:
 * UnitAt() finds the unit's bounds, and Answer() reports them and fetches the text through text().
 */
#include "ui/accessibility/views/TextViewAccessible.h"

#include "ui/text/TextView.h"

#include <algorithm>
#include <new>

namespace korvex {

TextViewAccessible::TextViewAccessible(TextView* view) : ReadOnlyTextAccessible(view) {}

void TextViewAccessible::Install() {
    InstallFor<TextViewAccessible, TextView>();
}

TextView* TextViewAccessible::View() const {
    return static_cast<TextView*>(widget());
}

QString TextViewAccessible::VisibleText() const {
    return View()->VisibleText();
}

void TextViewAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
    if (selectionIndex == 0 && View()->HasSelection()) {
        *startOffset = static_cast<int>(View()->SelectionStart());
        *endOffset = static_cast<int>(View()->SelectionEnd());
    }
}

int TextViewAccessible::selectionCount() const {
    return View()->HasSelection() ? 1 : 0;
}

// There is a single selection, at index 0, so adding one replaces the one before.
void TextViewAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void TextViewAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) {
        // Puts the caret where it already is; this relies on SetCaretPosition() dropping the
        // selection.
        View()->SetCaretPosition(View()->CaretPosition());
    }
}

void TextViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    // Negative offsets are refused before the casts, since -1 would turn into 4294967295.
    if (selectionIndex == 0 && startOffset >= 0 && endOffset >= 0) {
        View()->Select(static_cast<uint32_t>(startOffset), static_cast<uint32_t>(endOffset));
    }
}

int TextViewAccessible::cursorPosition() const {
    return static_cast<int>(View()->CaretPosition());
}

void TextViewAccessible::setCursorPosition(int position) {
    if (position >= 0) {
        View()->SetCaretPosition(static_cast<uint32_t>(position));
    }
}

QString TextViewAccessible::text(int startOffset, int endOffset) const {
    if (startOffset < 0 || endOffset < startOffset) {
        return {};
    }
    // A copy of a long range may not fit in memory; the caller then gets an empty string instead
    // of an exception passing through Qt.
    try {
        return View()->Text(static_cast<uint32_t>(startOffset), static_cast<uint32_t>(endOffset));
    } catch (const std::bad_alloc&) {
        return {};
    }
}

int TextViewAccessible::characterCount() const {
    return static_cast<int>(View()->Lines().Size());
}

// Finds the half-open range [start, end) of the unit around an offset. At the very end of the
// text, character and word units are empty.
void TextViewAccessible::UnitAt(int offset, QAccessible::TextBoundaryType type, int& start,
                                int& end) const {
    const TextLines& lines = View()->Lines();
    const int count = characterCount();
    // -2 asks for the caret's position. It has to be replaced before the clamp, which would make
    // it 0.
    if (offset == -2) {
        offset = cursorPosition();
    }
    offset = std::clamp(offset, 0, count);
    switch (type) {
    case QAccessible::CharBoundary:
        start = offset;
        end = std::min(offset + 1, count);
        return;
    case QAccessible::WordBoundary: {
        const std::string_view bytes = lines.Bytes();
        start = offset;
        end = offset;
        // The test against count comes first because an offset at the end of the text has no byte
        // to look at. If letters are word bytes and the space is not, offset 1 in "foo bar" gives
        // 0 to 3, and offset 3 gives the space alone, 3 to 4.
        if (offset < count && TextView::IsWordByte(bytes[static_cast<std::size_t>(offset)])) {
            while (start > 0 && TextView::IsWordByte(bytes[static_cast<std::size_t>(start) - 1])) {
                --start;
            }
            while (end < count && TextView::IsWordByte(bytes[static_cast<std::size_t>(end)])) {
                ++end;
            }
        } else {
            end = std::min(offset + 1, count);
        }
        return;
    }
    case QAccessible::NoBoundary:
        start = 0;
        end = count;
        return;
    // Sentences and paragraphs are not told apart from lines.
    case QAccessible::SentenceBoundary:
    case QAccessible::ParagraphBoundary:
    case QAccessible::LineBoundary:
        break;
    }
    // A line with its break.
    const int32_t line = lines.LineOf(static_cast<uint32_t>(offset));
    start = static_cast<int>(lines.LineStart(line));
    end = line + 1 < lines.LineCount() ? static_cast<int>(lines.LineStart(line + 1)) : count;
}

// Sets the reported bounds and reads the text from the same pair, so the two agree.
QString TextViewAccessible::Answer(int start, int end, int* startOffset, int* endOffset) const {
    *startOffset = start;
    *endOffset = end;
    return text(start, end);
}

QString TextViewAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                         int* startOffset, int* endOffset) const {
    int start = 0;
    int end = 0;
    UnitAt(offset, boundaryType, start, end);
    return Answer(start, end, startOffset, endOffset);
}

QString TextViewAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int* startOffset, int* endOffset) const {
    int start = 0;
    int end = 0;
    UnitAt(offset, boundaryType, start, end);
    // Nothing comes before a unit that starts at 0; the answer is an empty range there.
    if (start <= 0) {
        return Answer(0, 0, startOffset, endOffset);
    }
    // The unit before is the one holding the position just ahead of this unit's start. By words,
    // offset 5 in "foo bar" lies in 4 to 7, so the answer is the space at 3, not "foo".
    UnitAt(start - 1, boundaryType, start, end);
    return Answer(start, end, startOffset, endOffset);
}

QString TextViewAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int* startOffset, int* endOffset) const {
    int start = 0;
    int end = 0;
    UnitAt(offset, boundaryType, start, end);
    if (end >= characterCount()) {
        return Answer(characterCount(), characterCount(), startOffset, endOffset);
    }
    // UnitAt() takes its offset by value, so end can be passed in and overwritten in the same
    // call.
    UnitAt(end, boundaryType, start, end);
    return Answer(start, end, startOffset, endOffset);
}

QRect TextViewAccessible::characterRect(int offset) const {
    // An offset equal to the count is allowed, so a caret after the last character has a place
    // too.
    if (offset < 0 || offset > characterCount()) {
        return {};
    }
    const TextView* view = View();
    const QPoint corner = view->PointOf(static_cast<uint32_t>(offset));
    // Adding 0.999 before the cut to int rounds a fractional width up: 7.2 becomes 8, while 8.0
    // stays 8.
    return {view->viewport()->mapToGlobal(corner),
            QSize(static_cast<int>(view->CellWidth() + 0.999), view->LineHeight())};
}

int TextViewAccessible::offsetAtPoint(const QPoint& point) const {
    const TextView* view = View();
    const QPoint inside = view->viewport()->mapFromGlobal(point);
    // Points outside the viewport give -1 instead of the nearest position.
    if (!view->viewport()->rect().contains(inside)) {
        return -1;
    }
    return static_cast<int>(view->PositionAt(inside));
}

void TextViewAccessible::scrollToSubstring(int startIndex, int endIndex) {
    if (startIndex < 0 || endIndex < startIndex) {
        return;
    }
    // The end is scrolled to first and the start last, so the start has the final say when the
    // range is too long to show whole.
    View()->ScrollTo(static_cast<uint32_t>(endIndex));
    View()->ScrollTo(static_cast<uint32_t>(startIndex));
}

QString TextViewAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    // One run without attributes.
    (void)offset;
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

} // namespace korvex
