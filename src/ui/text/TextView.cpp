/*
 * Shows a block's bytes as read-only text on the fixed grid, with a caret, a selection and
 * copying. The bytes are held in lines_, and caret_ and anchor_ are byte offsets into them, the
 * selection being what lies between the two. Keys, the mouse and the drag timer each work out an
 * offset and hand it on to MoveCaret, which shifts it to a place where a caret may stand, scrolls
 * if asked and notifies listeners. Painting goes the other way: the scroll bars give the first
 * line and column, lines_ turns these into offsets, and the characters from there to the right
 * edge are decoded and drawn as glyphs.
 */
#include "ui/text/TextView.h"

#include "ui/text/CopyMenu.h"
#include "ui/text/PrimarySelection.h"

#include "ui/accessibility/views/TextViewAccessible.h"
#include "ui/text/TextCodec.h"
#include "ui/widgets/Fonts.h"

#include "format/Cp1252.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace korvex {

namespace {

// The control characters below the space, DEL (0x7F) and the C1 range 0x80 to 0x9F.
bool IsControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

enum class Move {
    None,
    PreviousChar,
    NextChar,
    PreviousWord,
    NextWord,
    PreviousLine,
    NextLine,
    PreviousPage,
    NextPage,
    StartOfLine,
    EndOfLine,
    StartOfText,
    EndOfText,
};

// One caret move with its two standard keys: the plain one and the one that extends the selection.
struct KeyMove {
    QKeySequence::StandardKey move;
    QKeySequence::StandardKey select;
    Move what;
};

constexpr KeyMove KeyMoves[] = {
    {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, Move::PreviousChar},
    {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Move::NextChar},
    {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, Move::PreviousWord},
    {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, Move::NextWord},
    {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, Move::PreviousLine},
    {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Move::NextLine},
    {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, Move::PreviousPage},
    {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, Move::NextPage},
    {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, Move::StartOfLine},
    {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, Move::EndOfLine},
    {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, Move::StartOfText},
    {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, Move::EndOfText},
};

// The move a key asks for, and whether it extends the selection.
Move MoveOf(QKeyEvent* event, bool& select) {
    // The table is searched in order and the first match wins. Without a match select keeps the
    // value the caller gave it.
    for (const KeyMove& key : KeyMoves) {
        if (event->matches(key.move)) {
            select = false;
            return key.what;
        }
        if (event->matches(key.select)) {
            select = true;
            return key.what;
        }
    }
    return Move::None;
}

bool IsHandledKey(QKeyEvent* event) {
    bool select = false;
    return MoveOf(event, select) != Move::None || event->matches(QKeySequence::Copy) ||
           event->matches(QKeySequence::SelectAll);
}

} // namespace

bool TextView::IsWordByte(char byte) {
    const QChar c(Cp1252ToUnicode[static_cast<unsigned char>(byte)]);
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// In UTF-8 a byte of 0x80 or more counts as part of a word without being decoded, so a word search
// cannot stop in the middle of a character; the bytes of the mark are excepted. The position must
// be below Size(), because the byte there is read unchecked.
bool TextView::IsWordAt(uint32_t position) const {
    const char byte = lines_.Bytes()[position];
    if (lines_.Utf8() && (static_cast<unsigned char>(byte) & 0x80) != 0) {
        return position >= lines_.MarkSize();
    }
    return IsWordByte(byte);
}

namespace {

// Shared by all the views of the process: a choice in one view's menu also decides how later texts
// open.
TextEncoding chosenEncoding = TextEncoding::Windows1252;

} // namespace

TextEncoding TextView::ChosenEncoding() {
    return chosenEncoding;
}

void TextView::SetChosenEncoding(TextEncoding encoding) {
    chosenEncoding = encoding;
}

// A byte order mark overrides the chosen encoding for this text and leaves the choice itself
// unchanged.
TextEncoding TextView::OpeningEncoding(std::string_view bytes) {
    return TextCodec::StartsWithUtf8Mark(bytes) ? TextEncoding::Utf8 : chosenEncoding;
}

// Rereads the same bytes in another encoding. Caret and anchor are byte offsets, so they keep
// their meaning, but they may now lie inside a character: between the bytes C3 and A9, a valid
// place in Windows-1252, the caret steps back before C3 in UTF-8. Returns false, with a beep, when
// memory runs out.
bool TextView::SetEncoding(TextEncoding encoding) {
    if (encoding == Encoding()) {
        return true;
    }
    try {
        lines_.SetUtf8(encoding == TextEncoding::Utf8);
    } catch (const std::bad_alloc&) {
        QApplication::beep();
        return false;
    }
    // The same places, at the start of their characters.
    const uint32_t anchor = anchor_;
    // Both offsets are saved first, because the first MoveCaret below sets the caret and the
    // anchor to the same place.
    const uint32_t caret = caret_;
    MoveCaret(anchor, false, false);
    MoveCaret(caret, true, false);
    goalColumn_ = -1;
    // The same bytes can take a different number of columns now, which changes the horizontal
    // range.
    UpdateScrollBars();
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::VisibleDataChanged);
        QAccessible::updateAccessibility(&changed);
    }
    return true;
}

TextView::TextView(QWidget* parent) : FixedPitchView(parent) {
    TextViewAccessible::Install();
    viewport()->setCursor(Qt::IBeamCursor);
    setFont(Fonts::CourierNew9());
    // Called here because virtual calls made during the base class's construction cannot reach
    // these overrides. The metrics come first, since the scroll ranges are computed from the cell
    // width.
    UpdateMetrics();
    UpdateScrollBars();
}

TextView::~TextView() = default;

void TextView::SetText(std::string bytes) {
    // Built aside: a failure leaves the shown text as it is.
    TextLines lines(std::move(bytes));
    SetText(std::move(lines));
}

// Caret, anchor, goal column and drag are reset before anything looks at the new lines, as the old
// offsets may lie beyond the end of a shorter text. Listeners are told last, when the view is
// consistent again.
void TextView::SetText(TextLines lines) {
    lines_ = std::move(lines);
    caret_ = 0;
    anchor_ = 0;
    goalColumn_ = -1;
    dragging_ = false;
    dragScroll_.stop();
    UpdateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::VisibleDataChanged);
        QAccessible::updateAccessibility(&changed);
    }
    NotifyCaret();
}

QString TextView::LineText(int line) const {
    if (line < 0 || line >= LineCount()) {
        return {};
    }
    return Text(lines_.LineStart(line), lines_.LineEnd(line));
}

// The text between two byte offsets. The end is cut to the size and the start raised past the
// mark, so a range that is empty, reversed or wholly inside the mark gives an empty string.
QString TextView::Text(uint32_t from, uint32_t to) const {
    to = std::min(to, lines_.Size());
    from = std::max(from, lines_.MarkSize()); // the mark is not part of the text
    if (from >= to) {
        return {};
    }
    return TextCodec::Decode(lines_.Bytes().substr(from, to - from), Encoding());
}

QString TextView::SelectedText() const {
    return Text(SelectionStart(), SelectionEnd());
}

QString TextView::CopiedText() const {
    QString text = SelectedText();
    // The pairs must go first: if single CRs were replaced before them, each CR LF would turn into
    // two line feeds. The bytes "a\r\nb\rc" come out as "a\nb\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

void TextView::SetCaretPosition(uint32_t position, bool keepAnchor) {
    MoveCaret(position, keepAnchor, true);
}

// The one place where the caret moves, apart from the reset in SetText. Any offset is accepted and
// moved back to a legal one: to the end of the text, to the end of its line when it falls in a
// break, to the first byte of its character, or to 0 inside the mark. As the correction goes
// backwards, a caller moving forwards must itself step over a whole character.
void TextView::MoveCaret(uint32_t position, bool keepAnchor, bool scroll) {
    position = std::min(position, lines_.Size());
    const int32_t line = lines_.LineOf(position);
    position = std::min(position, lines_.LineEnd(line)); // never inside a break
    // Never inside a character of several bytes, nor inside the mark.
    while (position > lines_.LineStart(line) && lines_.Continues(position)) {
        --position;
    }
    if (position < lines_.MarkSize()) {
        position = 0;
    }
    // Worked out before caret_ is overwritten. With the anchor kept, the selection changes if the
    // caret really moves; without it, only if there was a selection to drop.
    const bool selectionChanged = keepAnchor ? position != caret_ : HasSelection();
    caret_ = position;
    if (!keepAnchor) {
        anchor_ = position;
    }
    // Any move forgets the goal column; MoveToLine puts it back after its own call.
    goalColumn_ = -1;
    if (scroll) {
        ScrollTo(position);
    }
    // Restarting the blink makes the caret visible at once at its new place.
    RestartBlink();
    viewport()->update();
    NotifyCaret();
    if (selectionChanged && QAccessible::isActive()) {
        QAccessibleTextSelectionEvent selection(this, static_cast<int>(SelectionStart()),
                                                static_cast<int>(SelectionEnd()));
        QAccessible::updateAccessibility(&selection);
    }
}

// The first call collapses the selection at anchor, the second extends it to caret. Each one
// scrolls and emits CaretMoved, so the view ends up showing the caret's end of the selection.
void TextView::Select(uint32_t anchor, uint32_t caret) {
    SetCaretPosition(anchor);
    SetCaretPosition(caret, true);
}

void TextView::SelectAll() {
    // As a text box does it: the caret goes to the end, the text stays where it is.
    MoveCaret(0, false, false);
    // In an empty text nothing becomes selected, and OfferSelection then returns at once.
    MoveCaret(lines_.Size(), true, false);
    OfferSelection();
}

void TextView::OfferSelection() const {
    if (!HasSelection()) {
        return;
    }
    // The text may be asked for long after this call, when the view is already gone; the guarded
    // pointer is then null and an empty string is served.
    QPointer<const TextView> self(this);
    PrimarySelection::Offer([self] { return self ? self->CopiedText() : QString(); });
}

// Without a selection the clipboard keeps what it holds. Decoding and replacing the line breaks
// can need several times the selection's size, so running out of memory is caught here and
// answered with a beep and false.
bool TextView::Copy() const {
    if (!HasSelection()) {
        return false;
    }
    try {
        QGuiApplication::clipboard()->setText(CopiedText());
        return true;
    } catch (const std::bad_alloc&) {
        QApplication::beep();
        return false;
    }
}

int TextView::FirstVisibleLine() const {
    return verticalScrollBar()->value();
}

QPoint TextView::PointOf(uint32_t position) const {
    const int32_t line = lines_.LineOf(position);
    const qreal x = Margin - horizontalScrollBar()->value() +
                    static_cast<qreal>(lines_.ColumnOf(line, position)) * CellWidth();
    const int64_t y = Margin + (static_cast<int64_t>(line) - FirstVisibleLine()) * LineHeight();
    // The line distance is computed in 64 bits and cut to half of int's range, so that callers can
    // still add a line height without overflow.
    return {static_cast<int>(std::lround(x)),
            static_cast<int>(std::clamp<int64_t>(y, std::numeric_limits<int>::min() / 2,
                                                 std::numeric_limits<int>::max() / 2))};
}

// The position nearest to a viewport point, which may lie outside the viewport during a drag. The
// clamp needs at least one line in lines_.
uint32_t TextView::PositionAt(const QPoint& point) const {
    // Floor rather than truncation, so that points above the first line give a negative row: y = 0
    // with a line height of 16 is -0.25, which becomes row -1, the line before the first one
    // shown.
    const int64_t row =
        static_cast<int64_t>(std::floor(static_cast<qreal>(point.y() - Margin) / LineHeight()));
    const int32_t line =
        static_cast<int32_t>(std::clamp<int64_t>(FirstVisibleLine() + row, 0, LineCount() - 1));
    const qreal x = point.x() - Margin + horizontalScrollBar()->value();
    // Adding a half picks the nearer edge of the cell: 2.4 cells give column 2, 2.6 give column 3.
    const int64_t column = static_cast<int64_t>(std::floor(x / CellWidth() + 0.5));
    return lines_.PositionAt(line, column);
}

// The part of the text inside the viewport, cut at the left and right edges too. The extra line
// and column take in those partly visible, and lines are joined by a single line feed whatever
// their break in the bytes is.
QString TextView::VisibleText() const {
    const int64_t first = FirstVisibleLine();
    const int64_t last = std::min<int64_t>(LineCount(), first + VisibleLineCount() + 1);
    const qreal left = horizontalScrollBar()->value() - Margin;
    const int64_t firstColumn = std::max<int64_t>(0, static_cast<int64_t>(left / CellWidth()));
    const int64_t lastColumn =
        firstColumn + static_cast<int64_t>(viewport()->width() / CellWidth()) + 1;
    QString text;
    for (int64_t line = first; line < last; ++line) {
        const int32_t l = static_cast<int32_t>(line);
        const uint32_t from = lines_.PositionAt(l, firstColumn);
        const uint32_t to = lines_.PositionAt(l, lastColumn);
        if (line > first) {
            text += QLatin1Char('\n');
        }
        text += Text(from, to);
    }
    return text;
}

bool TextView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // The view's own keys win over the window's shortcuts while it has
        // the focus; everything else (Escape among them) goes on.
        if (IsHandledKey(static_cast<QKeyEvent*>(event))) {
            // Accepting the override makes Qt deliver the key to keyPressEvent instead of
            // triggering a shortcut.
            event->accept();
            return true;
        }
        return FixedPitchView::event(event);
    }
    if (event->type() == QEvent::Paint) {
        // The frame; with the focus its outer line takes the highlight
        // colour, whatever the style draws.
        const bool done = FixedPitchView::event(event);
        // Drawn after the base class has painted, so that the line ends up on top of the style's
        // frame. Focus changes call update() on the view itself for this.
        if (hasFocus()) {
            QPainter painter(this);
            painter.setPen(palette().color(QPalette::Highlight));
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
        return done;
    }
    return FixedPitchView::event(event);
}

// Looks up the glyph of each of the 256 Windows-1252 bytes once, so that painting is a table
// access. Glyph indexes belong to one font, so the cache for other characters is emptied as well.
// If the raw font is invalid, PaintLine draws with drawText instead.
void TextView::UpdateMetrics() {
    MeasureFont(QLatin1Char('M'));
    rawFont_ = QRawFont::fromFont(font());
    glyphs_.fill(0);
    wideGlyphs_.clear();
    if (rawFont_.isValid()) {
        QChar characters[256];
        for (int byte = 0; byte < 256; ++byte) {
            characters[byte] = QChar(Cp1252ToUnicode[static_cast<std::size_t>(byte)]);
        }
        int count = 256;
        rawFont_.glyphIndexesForChars(characters, 256, glyphs_.data(), &count);
        for (int byte = 0; byte < 256; ++byte) {
            // Control characters show as the box of a missing character.
            if (IsControl(Cp1252ToUnicode[static_cast<std::size_t>(byte)])) {
                glyphs_[static_cast<std::size_t>(byte)] = 0;
            }
        }
    }
}

void TextView::UpdateScrollBars() {
    // Left and right margin, the longest line rounded up to whole pixels, and one pixel for the
    // caret. With cells 7.5 wide and 81 columns that is 8 + 608 + 1 = 617.
    const double width = 2.0 * Margin +
                         std::ceil(static_cast<double>(lines_.LongestColumns()) * CellWidth()) +
                         1.0; // the caret after the last character
    SetScrollRanges(LineCount(), width);
}

// Scrolls no further than needed to bring a position into view, and not at all if it is there
// already.
void TextView::ScrollTo(uint32_t position) {
    position = std::min(position, lines_.Size());
    const int32_t line = lines_.LineOf(position);
    const int first = FirstVisibleLine();
    const int rows = VisibleLineCount();
    if (line < first) {
        verticalScrollBar()->setValue(line);
    } else if (line >= first + rows) {
        verticalScrollBar()->setValue(line - rows + 1);
    }
    const double x = static_cast<double>(lines_.ColumnOf(line, position)) * CellWidth();
    QScrollBar* horizontal = horizontalScrollBar();
    const double left = horizontal->value();
    // One cell less than the text area's width, so that the character after the caret is in view
    // too.
    const double room = viewport()->width() - 2.0 * Margin - CellWidth();
    if (x < left) {
        // The minimum is taken as a double before the cast, since x on an extremely long line
        // might not fit an int.
        horizontal->setValue(static_cast<int>(std::min<double>(x, horizontal->maximum())));
    } else if (x > left + room) {
        horizontal->setValue(static_cast<int>(std::min<double>(x - room, horizontal->maximum())));
    }
}

// Moves to another line while holding the column the vertical movement began in. From column 40
// down over a line of 10 characters the caret stands at 10, and on a longer line below it returns
// to 40. A line beyond either end becomes the first or the last.
void TextView::MoveToLine(int64_t line, bool keepAnchor) {
    const int32_t from = lines_.LineOf(caret_);
    const int64_t goal = goalColumn_ >= 0 ? goalColumn_ : lines_.ColumnOf(from, caret_);
    const int32_t target = static_cast<int32_t>(std::clamp<int64_t>(line, 0, LineCount() - 1));
    SetCaretPosition(lines_.PositionAt(target, goal), keepAnchor);
    // Set again here, because SetCaretPosition has just cleared it.
    goalColumn_ = goal;
}

// Walks back over word bytes to the start of the word that ends at or contains position; without
// one, position comes back unchanged.
uint32_t TextView::WordStart(uint32_t position) const {
    while (position > 0 && IsWordAt(position - 1)) {
        --position;
    }
    return position;
}

// The counterpart going forwards; it stops at the first byte that is not part of a word or at the
// end of the text.
uint32_t TextView::WordEnd(uint32_t position) const {
    while (position < lines_.Size() && IsWordAt(position)) {
        ++position;
    }
    return position;
}

void TextView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        // The key is consumed even when there was nothing to copy.
        Copy();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
        event->accept();
        return;
    }
    bool select = false;
    const Move move = MoveOf(event, select);
    if (move == Move::None) {
        // Typing changes nothing; the window sees the key.
        event->ignore();
        return;
    }
    const int32_t line = lines_.LineOf(caret_);
    const std::string_view bytes = lines_.Bytes();
    switch (move) {
    case Move::PreviousChar:
        // Within a line, one byte back is enough: MoveCaret goes on to the start of the character.
        // At the start of a line the whole break is passed in one step.
        if (caret_ > lines_.LineStart(line)) {
            SetCaretPosition(caret_ - 1, select);
        } else if (line > 0) {
            SetCaretPosition(lines_.LineEnd(line - 1), select);
        }
        break;
    case Move::NextChar:
        if (caret_ < lines_.LineEnd(line)) {
            // Here the whole character must be stepped over. One byte forward into a character of
            // several bytes would be taken back by MoveCaret, and the caret would be stuck before
            // it. The mark is skipped in the same way.
            uint32_t next = caret_ + 1;
            while (next < lines_.LineEnd(line) &&
                   (lines_.Continues(next) || next < lines_.MarkSize())) {
                ++next;
            }
            SetCaretPosition(next, select);
        } else if (line + 1 < LineCount()) {
            SetCaretPosition(lines_.LineStart(line + 1), select);
        }
        break;
    case Move::PreviousWord: {
        // Back over what separates words, then to the start of the word before, across line breaks
        // too. In "foo  bar" from offset 5 the loop stops at 3 and WordStart gives 0.
        uint32_t position = caret_;
        while (position > 0 && !IsWordAt(position - 1)) {
            --position;
        }
        SetCaretPosition(WordStart(position), select);
        break;
    }
    case Move::NextWord: {
        // To the end of the current word, then over the gap to the next one: in "foo  bar" from
        // offset 1, first to 3 and then to 5.
        uint32_t position = WordEnd(caret_);
        while (position < bytes.size() && !IsWordAt(position)) {
            ++position;
        }
        SetCaretPosition(position, select);
        break;
    }
    case Move::PreviousLine:
        MoveToLine(static_cast<int64_t>(line) - 1, select);
        break;
    case Move::NextLine:
        MoveToLine(static_cast<int64_t>(line) + 1, select);
        break;
    case Move::PreviousPage:
    case Move::NextPage: {
        // The text and the caret move by a page together.
        const int rows = move == Move::NextPage ? VisibleLineCount() : -VisibleLineCount();
        const int64_t goal = goalColumn_;
        verticalScrollBar()->setValue(FirstVisibleLine() + rows);
        goalColumn_ = goal;
        MoveToLine(static_cast<int64_t>(line) + rows, select);
        break;
    }
    case Move::StartOfLine:
        SetCaretPosition(lines_.LineStart(line), select);
        break;
    case Move::EndOfLine:
        SetCaretPosition(lines_.LineEnd(line), select);
        break;
    case Move::StartOfText:
        SetCaretPosition(0, select);
        break;
    case Move::EndOfText:
        SetCaretPosition(lines_.Size(), select);
        break;
    case Move::None:
        break;
    }
    // Offered after the move, when the selection is complete; if the move left it empty, nothing
    // is offered.
    if (select) {
        OfferSelection();
    }
    event->accept();
}

void TextView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        FixedPitchView::mousePressEvent(event);
        return;
    }
    // With Shift the old anchor stays and the selection reaches to the click; otherwise a new one
    // starts there.
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    SetCaretPosition(PositionAt(event->position().toPoint()), extend);
    dragging_ = true;
    dragPoint_ = event->position().toPoint();
    event->accept();
}

void TextView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) {
        FixedPitchView::mouseMoveEvent(event);
        return;
    }
    DragTo(event->position().toPoint());
    // DragTo has just stored the point tested here. The timer runs while the pointer is outside
    // the viewport, and it isn't started again when active, as each restart would put off the next
    // tick and a moving pointer could hold up the scrolling.
    if (viewport()->rect().contains(dragPoint_)) {
        dragScroll_.stop();
    } else if (!dragScroll_.isActive()) {
        dragScroll_.start(50, this);
    }
    event->accept();
}

void TextView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // The selection is offered once, when the drag ends, not at each mouse move. After a
        // double click dragging_ is already false, and the word was offered there.
        if (dragging_) {
            OfferSelection();
        }
        dragging_ = false;
        dragScroll_.stop();
        event->accept();
        return;
    }
    FixedPitchView::mouseReleaseEvent(event);
}

// Selects the word at the pointer. PositionAt rounds to the nearer cell edge, so a click on the
// right half of a word's last letter gives the offset after it; WordStart looks at the byte before
// and still finds the word. Between two separators start equals end, and just the caret moves.
void TextView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        FixedPitchView::mouseDoubleClickEvent(event);
        return;
    }
    const uint32_t position = PositionAt(event->position().toPoint());
    const uint32_t start = WordStart(position);
    const uint32_t end = WordEnd(position);
    if (start < end) {
        Select(start, end);
        OfferSelection();
    } else {
        SetCaretPosition(position);
    }
    dragging_ = false;
    event->accept();
}

void TextView::contextMenuEvent(QContextMenuEvent* event) {
    // Opened from the keyboard, the menu appears under the caret's line instead of at the pointer.
    const QPoint at = event->reason() == QContextMenuEvent::Mouse
                          ? event->globalPos()
                          : viewport()->mapToGlobal(PointOf(caret_) + QPoint(0, LineHeight()));
    const auto choose = [this](TextEncoding encoding) {
        return [this, encoding] {
            // The choice is stored first, so it holds for texts opened later even if this one
            // cannot be converted for lack of memory.
            SetChosenEncoding(encoding);
            SetEncoding(encoding);
        };
    };
    const bool utf8 = Encoding() == TextEncoding::Utf8;
    CopyMenu::Popup(*this, at,
                    {[this] { return HasSelection(); },
                     [this] { Copy(); },
                     [this] { SelectAll(); },
                     {{QStringLiteral("Windows-1252"), !utf8, choose(TextEncoding::Windows1252)},
                      {QStringLiteral("UTF-8"), utf8, choose(TextEncoding::Utf8)}}});
    event->accept();
}

// Extends the selection to the point and keeps the point, because the timer repeats the drag
// without a new mouse event.
void TextView::DragTo(const QPoint& point) {
    dragPoint_ = point;
    SetCaretPosition(PositionAt(point), true);
}

void TextView::focusInEvent(QFocusEvent* event) {
    FixedPitchView::focusInEvent(event);
    RestartBlink();
    // The view itself is repainted for the highlighted frame, the viewport for the caret.
    update();
    viewport()->update();
}

void TextView::focusOutEvent(QFocusEvent* event) {
    FixedPitchView::focusOutEvent(event);
    blink_.stop();
    // A drag ends with the focus, or the timer would go on scrolling and selecting in a view the
    // user has left.
    dragging_ = false;
    dragScroll_.stop();
    update();
    viewport()->update();
}

// Shows the caret and begins a full phase. The flash time covers both phases, so 1000 ms means a
// change every 500 ms. With a time of 0 or without the focus no timer runs; a focused view then
// shows its caret steadily.
void TextView::RestartBlink() {
    caretShown_ = true;
    blink_.stop();
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash > 0) {
        blink_.start(flash / 2, this);
    }
}

void TextView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == blink_.timerId()) {
        caretShown_ = !caretShown_;
        const QPoint at = PointOf(caret_);
        // Just a strip of three pixels around the caret is repainted, which lets PaintText skip
        // the other lines.
        viewport()->update(QRect(at.x() - 1, at.y(), 3, LineHeight()));
        return;
    }
    if (event->timerId() == dragScroll_.timerId()) {
        // Dragging beyond the view scrolls it towards the pointer.
        const QRect inside = viewport()->rect();
        if (dragPoint_.y() < inside.top()) {
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        } else if (dragPoint_.y() > inside.bottom()) {
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        }
        if (dragPoint_.x() < inside.left()) {
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        } else if (dragPoint_.x() > inside.right()) {
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        }
        // The pointer may be at rest, but after the scrolling the same point lies over other text,
        // so the selection has to be extended again.
        DragTo(dragPoint_);
        return;
    }
    FixedPitchView::timerEvent(event);
}

// Called by each MoveCaret and SetText, even if the caret ends up where it was. The position given
// to accessibility is the byte offset.
void TextView::NotifyCaret() {
    emit CaretMoved();
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent moved(this, static_cast<int>(caret_));
        QAccessible::updateAccessibility(&moved);
    }
}

void TextView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect area = event->rect();
    painter.fillRect(area, palette().brush(QPalette::Base));
    try {
        PaintText(painter, area);
    } catch (const std::bad_alloc&) {
        // The lines' glyphs need a little memory; without it the view stays
        // blank until the next paint.
    }
}

// Paints the lines that touch area, then the caret over them. The two rows beyond the whole ones
// cover lines cut off at the bottom.
void TextView::PaintText(QPainter& painter, const QRect& area) {
    const int first = FirstVisibleLine();
    const int64_t rows = VisibleLineCount() + 2;
    const int left = horizontalScrollBar()->value();
    // With cells 8 wide, a scroll value of 100 and a viewport of 800 pixels, the columns run from
    // (100 - 4) / 8 = 12 to 12 + 100 + 1 = 113.
    const int64_t firstColumn =
        std::max<int64_t>(0, static_cast<int64_t>(std::floor((left - Margin) / CellWidth())));
    const int64_t lastColumn =
        firstColumn + static_cast<int64_t>(std::ceil(viewport()->width() / CellWidth())) + 1;
    const qreal originX = Margin - left;
    for (int64_t row = 0; row < rows && first + row < LineCount(); ++row) {
        const int y = Margin + static_cast<int>(row) * LineHeight();
        // A row above the area is passed over rather than ending the loop, since later rows may
        // still touch it.
        if (y > area.bottom() || y + LineHeight() <= area.top()) {
            continue;
        }
        PaintLine(painter, first + static_cast<int>(row), y, originX, firstColumn, lastColumn);
    }

    if (hasFocus() && caretShown_) {
        const QPoint at = PointOf(caret_);
        painter.fillRect(QRect(at.x(), at.y(), 1, LineHeight()), palette().brush(QPalette::Text));
    }
}

// Decodes the UTF-8 character that starts at position, reading no byte at or after end; position
// itself must be below end. Malformed or cut-off sequences give U+FFFD. For E2 82 AC, c starts as
// 2, becomes 0x82 with the second byte and 0x20AC with the third.
char32_t TextView::CharacterAt(uint32_t position, uint32_t end) const {
    const std::string_view bytes = lines_.Bytes();
    const auto at = [&](uint32_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(position);
    constexpr char32_t Replacement = 0xFFFD;
    if (lead < 0x80) {
        return lead;
    }
    int length = 0;
    char32_t c = 0;
    unsigned char low = 0x80; // the second byte's range, against overlong forms and surrogates
    unsigned char high = 0xBF;
    // C0 and C1 are left out because they could only begin overlong forms of characters below
    // 0x80.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        // After F4 a second byte above 0x8F would go beyond U+10FFFF, the last code point.
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return Replacement;
    }
    // A sequence that would run past the end of the line is not continued into the break.
    if (position + static_cast<uint32_t>(length) > end) {
        return Replacement;
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char next = at(position + static_cast<uint32_t>(i));
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) {
            return Replacement;
        }
        c = (c << 6) | (next & 0x3F);
    }
    return c;
}

// The font's glyph for a character outside ASCII, looked up once and then taken from wideGlyphs_
// until UpdateMetrics clears it. A character the font lacks is remembered too, as glyph 0, so it
// is not searched for at each paint.
quint32 TextView::GlyphOf(char32_t character) const {
    const auto found = wideGlyphs_.constFind(character);
    if (found != wideGlyphs_.constEnd()) {
        return found.value();
    }
    quint32 glyph = 0;
    if (character >= 0xA0) { // C1 controls show as the box
        const QString text = QString::fromUcs4(&character, 1);
        // A character above U+FFFF is two QChars in the string, hence room for two; the first
        // glyph is the one used.
        quint32 glyphs[2] = {0, 0};
        int count = 2;
        if (rawFont_.glyphIndexesForChars(text.constData(), static_cast<int>(text.size()), glyphs,
                                          &count) &&
            count >= 1) {
            glyph = glyphs[0];
        }
    }
    wideGlyphs_.insert(character, glyph);
    return glyph;
}

// Paints one line in three layers: the selection's background, the unselected characters and the
// selected ones. Glyphs are gathered into two lists so that each colour takes one drawing call.
void TextView::PaintLine(QPainter& painter, int line, int y, qreal originX, int64_t firstColumn,
                         int64_t lastColumn) {
    const uint32_t start = lines_.LineStart(line);
    const uint32_t end = lines_.LineEnd(line);
    const uint32_t selectionStart = SelectionStart();
    const uint32_t selectionEnd = SelectionEnd();

    // The selection's background, with one cell more where it takes in the break.
    if (selectionStart < selectionEnd && selectionStart <= end && selectionEnd > start) {
        const uint32_t from = std::max(selectionStart, start);
        const uint32_t to = std::min(selectionEnd, end);
        qreal x0 = originX + static_cast<qreal>(lines_.ColumnOf(line, from)) * CellWidth();
        qreal x1 = originX + static_cast<qreal>(lines_.ColumnOf(line, to)) * CellWidth();
        if (selectionEnd > end && line + 1 < LineCount()) {
            x1 += CellWidth();
        }
        // Cut to just outside the viewport, so that a very long line does not produce an enormous
        // rectangle.
        x0 = std::max<qreal>(x0, -1);
        x1 = std::min<qreal>(x1, viewport()->width() + 1);
        if (x1 > x0) {
            painter.fillRect(QRectF(x0, y, x1 - x0, LineHeight()),
                             palette().brush(QPalette::Highlight));
        }
    }

    // The characters on screen, each in its cell.
    uint32_t position = lines_.PositionAt(line, firstColumn);
    // Asked for again rather than taken as firstColumn, since the position found need not lie
    // exactly in that column, for example where a tab spans it.
    int64_t column = lines_.ColumnOf(line, position);
    const qreal baseline = y + Ascent();
    QList<quint32> plain;
    QList<QPointF> plainAt;
    QList<quint32> selected;
    QList<QPointF> selectedAt;
    const std::string_view bytes = lines_.Bytes();
    const bool utf8 = lines_.Utf8();
    for (; position < end && column <= lastColumn; ++position) {
        const unsigned char byte = static_cast<unsigned char>(bytes[position]);
        if (byte == '\t') {
            // On to the next multiple of the tab width: if that is 8, column 3 goes to 8 and
            // column 8 to 16. A tab has no glyph, and its selection shows through the background
            // painted above.
            column = (column / TextLines::TabWidth + 1) * TextLines::TabWidth;
            continue;
        }
        if (utf8 && (lines_.Continues(position) || position < lines_.MarkSize())) {
            continue; // part of the character before, or the mark
        }
        const QPointF at(originX + static_cast<qreal>(column) * CellWidth(), baseline);
        const bool inSelection = position >= selectionStart && position < selectionEnd;
        const char32_t c = utf8 ? CharacterAt(position, end) : Cp1252ToUnicode[byte];
        // Each glyph and its place go into matching lists, which must stay of equal length. ASCII
        // is the same in both encodings, so UTF-8 text uses the byte table for it as well.
        if (rawFont_.isValid()) {
            (inSelection ? selected : plain).append(utf8 && c >= 0x80 ? GlyphOf(c) : glyphs_[byte]);
            (inSelection ? selectedAt : plainAt).append(at);
        } else {
            painter.setPen(
                palette().color(inSelection ? QPalette::HighlightedText : QPalette::Text));
            const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
            painter.drawText(at, control ? QString(QChar(0x25A1)) : QString::fromUcs4(&c, 1));
        }
        ++column;
    }
    // Draws one list in one colour. The positions are already viewport coordinates, so the run is
    // placed at the origin.
    const auto draw = [&](const QList<quint32>& glyphs, const QList<QPointF>& at,
                          QPalette::ColorRole role) {
        if (glyphs.isEmpty()) {
            return;
        }
        QGlyphRun run;
        run.setRawFont(rawFont_);
        run.setGlyphIndexes(glyphs);
        run.setPositions(at);
        painter.setPen(palette().color(role));
        painter.drawGlyphRun(QPointF(0, 0), run);
    };
    draw(plain, plainAt, QPalette::Text);
    draw(selected, selectedAt, QPalette::HighlightedText);
}

} // namespace korvex
