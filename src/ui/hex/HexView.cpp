#include "ui/hex/HexView.h"

#include "ui/accessibility/views/HexViewAccessible.h"
#include "ui/widgets/Fonts.h"

#include "viewing/HexLines.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <new>

namespace korvex {

HexView::HexView(QWidget* parent) : FixedPitchView(parent), menu_(new QMenu(this)) {
    HexViewAccessible::Install();
    setFont(Fonts::CourierNew9());
    // Sideways there is only something to scroll in a window narrower than a line.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    menu_->setObjectName(QStringLiteral("mnuHex"));
    copyAction_ = menu_->addAction(QStringLiteral("Copy"));
    copyAction_->setObjectName(QStringLiteral("mnuHexCopy"));
    selectAllAction_ = menu_->addAction(QStringLiteral("Select All"));
    selectAllAction_->setObjectName(QStringLiteral("mnuHexSelectAll"));
    connect(copyAction_, &QAction::triggered, this, [this] { Copy(); });
    connect(selectAllAction_, &QAction::triggered, this, &HexView::SelectAll);

    UpdateMetrics();
    UpdateScrollBars();
    Changed();
}

HexView::~HexView() = default;

// The source is replaced first, as UpdateScrollBars takes its range from the new LineCount; the
// bars go back to zero after that. Clearing failureReported_ lets the new block report its own
// first failure.
void HexView::SetSource(std::unique_ptr<HexSource> source) {
    source_ = std::move(source);
    anchor_ = 0;
    caret_ = 0;
    selected_ = false;
    dragging_ = false;
    failureReported_ = false;
    UpdateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    Changed();
}

int64_t HexView::LineCount() const {
    return source_ ? source_->LineCount() : 0;
}

std::string HexView::LinesText(int64_t first, int64_t last) const {
    std::string text;
    if (!source_ || first > last) {
        return text;
    }
    std::string error;
    if (!source_->AppendLines(text, first, last - first + 1, error)) {
        // Every repaint reads again, so without this flag a bad block would emit ReadFailed on
        // each paint. The flag is mutable and the cast is there because reading is const for
        // callers.
        if (!failureReported_) {
            failureReported_ = true;
            emit const_cast<HexView*>(this)->ReadFailed(QString::fromStdString(error));
        }
        // Whatever AppendLines had added before it failed is dropped, so callers get all the lines
        // or none.
        return {};
    }
    return text;
}

QString HexView::LineText(int64_t line) const {
    if (line < 0 || line >= LineCount()) {
        return {};
    }
    std::string text = LinesText(line, line);
    // LinesText ends each line with a line feed; the last one is removed here. Empty text means a
    // failed read and must not be popped.
    if (!text.empty()) {
        text.pop_back();
    }
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

int64_t HexView::FirstVisibleLine() const {
    return verticalScrollBar()->value();
}

QString HexView::VisibleText() const {
    const int64_t first = FirstVisibleLine();
    // Near the end fewer lines remain than fit: with 10 lines, the first shown being 4 and room
    // for 20, last is min(10, 24) - 1 = 9.
    const int64_t last = std::min(LineCount(), first + VisibleLineCount()) - 1;
    std::string text = LinesText(first, last);
    if (!text.empty()) {
        text.pop_back();
    }
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString HexView::SelectedText() const {
    if (!selected_) {
        return {};
    }
    const std::string text = LinesText(SelectionFirst(), SelectionLast());
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Both ends are clamped into the block, so callers may pass lines beyond it. Only the caret is
// scrolled into view; the anchor may stay off screen.
void HexView::SelectLines(int64_t anchor, int64_t caret) {
    const int64_t last = LineCount() - 1;
    if (last < 0) {
        return;
    }
    anchor_ = std::clamp<int64_t>(anchor, 0, last);
    caret_ = std::clamp<int64_t>(caret, 0, last);
    selected_ = true;
    EnsureVisible(caret_);
    Changed();
}

void HexView::SelectAll() {
    const int64_t last = LineCount() - 1;
    if (last < 0) {
        return;
    }
    // As a text box does: the caret goes to the end, the view stays.
    anchor_ = 0;
    caret_ = last;
    selected_ = true;
    Changed();
}

bool HexView::Copy() const {
    // The size is checked before anything is read, so a refused copy costs no memory.
    if (!selected_ || SelectionLast() - SelectionFirst() + 1 > MaximumCopyLines) {
        QApplication::beep();
        return false;
    }
    try {
        const QString text = SelectedText();
        // A selected line has at least its line feed, so empty text here means the read failed;
        // the clipboard keeps what it had.
        if (text.isEmpty()) {
            return false;
        }
        QGuiApplication::clipboard()->setText(text);
        return true;
    } catch (const std::bad_alloc&) {
        QApplication::beep();
        return false;
    }
}

bool HexView::GoToOffset(int64_t offset) {
    if (!source_ || offset < 0 || offset >= source_->Size()) {
        return false;
    }
    const int64_t line = offset / HexLines::BytesPerLine;
    anchor_ = line;
    caret_ = line;
    selected_ = true;
    if (line < FirstVisibleLine() || line >= FirstVisibleLine() + VisibleLineCount()) {
        verticalScrollBar()->setValue(static_cast<int>(std::max<int64_t>(0, line - 2)));
    }
    Changed();
    return true;
}

bool HexView::SelectBytes(int64_t offset, int64_t length) {
    if (!source_ || offset < 0 || offset >= source_->Size()) {
        return false;
    }
    const int64_t first = offset / HexLines::BytesPerLine;
    const int64_t last = std::min(source_->Size() - 1, offset + std::max<int64_t>(length, 1) - 1) /
                         HexLines::BytesPerLine;
    anchor_ = last;
    caret_ = first;
    selected_ = true;
    if (first < FirstVisibleLine() || last >= FirstVisibleLine() + VisibleLineCount()) {
        verticalScrollBar()->setValue(static_cast<int>(std::max<int64_t>(0, first - 2)));
    }
    Changed();
    return true;
}

// Must follow each change of the source or the selection, or the menu, the screen and assistive
// tools would show the old state. The accessibility event is built only while such a tool is
// active.
void HexView::Changed() {
    copyAction_->setEnabled(selected_);
    selectAllAction_->setEnabled(LineCount() > 0);
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::VisibleDataChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

void HexView::MoveTo(int64_t line, bool extend) {
    const int64_t last = LineCount() - 1;
    if (last < 0) {
        return;
    }
    line = std::clamp<int64_t>(line, 0, last);
    if (extend) {
        if (!selected_) {
            anchor_ = caret_;
        }
        selected_ = true;
    } else {
        selected_ = false;
        anchor_ = line;
    }
    caret_ = line;
    EnsureVisible(line);
    Changed();
}

void HexView::EnsureVisible(int64_t line) {
    const int64_t first = FirstVisibleLine();
    const int rows = VisibleLineCount();
    if (line < first) {
        verticalScrollBar()->setValue(static_cast<int>(line));
    } else if (line >= first + rows) {
        verticalScrollBar()->setValue(static_cast<int>(line - rows + 1));
    }
}

// Rounds down rather than towards zero, so a point just above the first row gives row -1. A drag
// above the view thus reaches the line before the first visible one, and SelectLines scrolls to
// it. An empty block gives 0.
int64_t HexView::LineAt(int y) const {
    const auto row =
        static_cast<int64_t>(std::floor(static_cast<double>(y - Margin) / LineHeight()));
    return std::clamp<int64_t>(FirstVisibleLine() + row, 0, std::max<int64_t>(0, LineCount() - 1));
}

void HexView::UpdateMetrics() {
    MeasureFont(QLatin1Char('0'));
}

// The cell width can be fractional, so the product is rounded up; otherwise the last character
// could be cut off at the far end of scrolling.
int HexView::LinePixels() const {
    return 2 * Margin + static_cast<int>(std::ceil(HexLines::LineLength * CellWidth()));
}

int HexView::WholeLineWidth() const {
    // As QAbstractScrollArea lays its children out: the frame around the
    // viewport and the scroll bar, or with some styles around the viewport
    // alone with a gap before the bar.
    int width = LinePixels() + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    if (style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, this)) {
        width += style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, nullptr, this);
    }
    return width;
}

void HexView::UpdateScrollBars() {
    SetScrollRanges(LineCount(), LinePixels());
}

// Accepting the override makes Qt deliver these keys to keyPressEvent instead of firing a window
// shortcut bound to the same combination.
bool HexView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) {
            event->accept();
            return true;
        }
    }
    return FixedPitchView::event(event);
}

void HexView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        Copy();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
        event->accept();
        return;
    }
    const bool extend = (event->modifiers() & Qt::ShiftModifier) != 0;
    const int rows = VisibleLineCount();
    switch (event->key()) {
    case Qt::Key_Up:
        MoveTo(caret_ - 1, extend);
        break;
    case Qt::Key_Down:
        MoveTo(caret_ + 1, extend);
        break;
    // The bar and the caret move by the same number of rows, so the current line keeps its place
    // on screen until either reaches an end of the block. The bar goes first; MoveTo then scrolls
    // only if the caret is still outside.
    case Qt::Key_PageUp:
        verticalScrollBar()->setValue(verticalScrollBar()->value() - rows);
        MoveTo(caret_ - rows, extend);
        break;
    case Qt::Key_PageDown:
        verticalScrollBar()->setValue(verticalScrollBar()->value() + rows);
        MoveTo(caret_ + rows, extend);
        break;
    case Qt::Key_Home:
        MoveTo(0, extend);
        break;
    // For an empty block this passes -1, which is harmless because MoveTo returns before using it.
    case Qt::Key_End:
        MoveTo(LineCount() - 1, extend);
        break;
    case Qt::Key_Left:
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Right:
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    default:
        // The window sees the other keys (Escape, Ctrl+G).
        event->ignore();
        return;
    }
    event->accept();
}

void HexView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || LineCount() == 0) {
        FixedPitchView::mousePressEvent(event);
        return;
    }
    const int64_t line = LineAt(event->position().toPoint().y());
    const bool extend = (event->modifiers() & Qt::ShiftModifier) != 0;
    // Shift keeps the anchor of an existing selection, or starts from the current line if there is
    // none. With anchor 3 and caret 5, Shift+click on 9 selects 3 to 9, and on 1 selects 1 to 3.
    SelectLines(extend && selected_ ? anchor_ : (extend ? caret_ : line), line);
    dragging_ = true;
    event->accept();
}

// The anchor stays where the press put it and only the caret follows the pointer. Qt keeps sending
// moves to the pressed widget outside its edges, which lets a drag scroll the view.
void HexView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) {
        FixedPitchView::mouseMoveEvent(event);
        return;
    }
    SelectLines(anchor_, LineAt(event->position().toPoint().y()));
    event->accept();
}

void HexView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragging_) {
        FixedPitchView::mouseReleaseEvent(event);
        return;
    }
    dragging_ = false;
    // A selection made with the mouse is the X primary selection, as in
    // every X program.
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Platforms without a primary selection skip this. A selection over the limit leaves the
    // primary selection unchanged, without a beep.
    if (clipboard->supportsSelection() && selected_ &&
        SelectionLast() - SelectionFirst() + 1 <= MaximumCopyLines) {
        clipboard->setText(SelectedText(), QClipboard::Selection);
    }
    event->accept();
}

void HexView::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    // popup returns at once, and the chosen action runs later through its connection.
    menu_->popup(event->globalPos());
}

void HexView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect area = event->rect();
    painter.fillRect(area, palette().brush(QPalette::Base));
    const int64_t first = FirstVisibleLine();
    // One line more than VisibleLineCount is read, so that a row only partly visible at the bottom
    // is drawn too.
    const int64_t last = std::min(LineCount(), first + VisibleLineCount() + 1) - 1;
    std::string text;
    try {
        text = LinesText(first, last);
    } catch (const std::bad_alloc&) {
        return; // blank until the next paint
    }
    painter.setFont(font());
    const qreal left = Margin - horizontalScrollBar()->value();
    const int width = viewport()->width();
    std::size_t at = 0;
    // Walks the text from one line feed to the next, relying on each line being ended by one.
    // After a failed read the text is empty, so only the background is painted.
    for (int64_t line = first; line <= last && at < text.size(); ++line) {
        const std::size_t end = text.find('\n', at);
        const int y = Margin + static_cast<int>(line - first) * LineHeight();
        const bool inSelection = selected_ && line >= SelectionFirst() && line <= SelectionLast();
        if (inSelection) {
            // The highlight spans the viewport whatever the sideways scroll, while the text starts
            // at left.
            painter.fillRect(QRect(0, y, width, LineHeight()),
                             palette().brush(QPalette::Highlight));
        }
        painter.setPen(palette().color(inSelection ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(QPointF(left, y + Ascent()),
                         QString::fromLatin1(text.data() + at, static_cast<qsizetype>(end - at)));
        if (hasFocus() && line == caret_) {
            painter.setPen(QPen(palette().color(QPalette::Text), 1, Qt::DotLine));
            // A one-pixel outline extends one pixel past the rectangle's size, hence the - 1 that
            // keeps it inside the row.
            painter.drawRect(QRect(0, y, width - 1, LineHeight() - 1));
        }
        at = end + 1;
    }
}

} // namespace korvex
