#pragma once

#include "ui/text/FixedPitchView.h"
#include "ui/text/TextCodec.h"
#include "viewing/TextLines.h"

#include <QBasicTimer>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>

#include <array>
#include <cstdint>
#include <string>

namespace korvex {

// A read-only view of a Windows-1252 or UTF-8 text of any size: the text's
// bytes are kept once with an index of their lines, and only the lines on
// screen are decoded and drawn, on a grid of equal cells in a fixed-pitch
// font, a character a cell (as UTF-8 a sequence that is none shows U+FFFD,
// and a byte order mark at the start nothing). The right-click menu offers
// both encodings; the one chosen last is the one texts open in for the rest
// of the run, but for a text that starts with a UTF-8 byte order mark, which
// opens as UTF-8. Lines
// are not wrapped; both scroll bars are always shown. The user selects with
// the mouse (drag, shift-click, double-click for a word) and the keyboard
// (shift with the moving keys), copies with Ctrl+C, selects all with Ctrl+A,
// and moves a caret with the arrows, Page Up/Down, Home and End (with Ctrl
// to the text's ends). Typing changes nothing. A tab reaches the next eighth
// column; a control character (a zero byte among them) is drawn as the
// font's box for a missing character.
class TextView : public FixedPitchView {
    Q_OBJECT
public:
    explicit TextView(QWidget* parent = nullptr);
    ~TextView() override;

    // Replaces the text by these bytes, shown from its beginning. The lines are
    // indexed before anything changes: when that fails (it throws) the view
    // keeps its text.
    void SetText(std::string bytes);
    void SetText(TextLines lines);
    const TextLines& Lines() const { return lines_; }

    TextEncoding Encoding() const {
        return lines_.Utf8() ? TextEncoding::Utf8 : TextEncoding::Windows1252;
    }
    // Reads the text in another encoding, from the same place; false (and a
    // beep) when there is not the memory for its index.
    bool SetEncoding(TextEncoding encoding);
    // The encoding chosen last in the menu of any text view (Windows-1252
    // until then), and the one a text opens in: UTF-8 where it starts with
    // the byte order mark, else the chosen one.
    static TextEncoding ChosenEncoding();
    static void SetChosenEncoding(TextEncoding encoding);
    static TextEncoding OpeningEncoding(std::string_view bytes);

    int LineCount() const { return lines_.LineCount(); }
    // A line's characters, without its break.
    QString LineText(int line) const;
    // The characters from one position to another, breaks as they are.
    QString Text(uint32_t from, uint32_t to) const;
    QString Text() const { return Text(0, lines_.Size()); }

    uint32_t CaretPosition() const { return caret_; }
    uint32_t AnchorPosition() const { return anchor_; }
    bool HasSelection() const { return caret_ != anchor_; }
    uint32_t SelectionStart() const { return std::min(caret_, anchor_); }
    uint32_t SelectionEnd() const { return std::max(caret_, anchor_); }
    QString SelectedText() const;
    // The selection as the clipboard and the primary selection get it: every
    // break (CR LF, CR, LF) as one line feed, the desktop's convention; the
    // view keeps its breaks as they are.
    QString CopiedText() const;
    // Moves the caret, extending the selection from the anchor when keepAnchor.
    void SetCaretPosition(uint32_t position, bool keepAnchor = false);
    void Select(uint32_t anchor, uint32_t caret);
    void SelectAll();
    // Puts CopiedText() on the clipboard; returns false when there is
    // no selection or not enough memory for its copy.
    bool Copy() const;

    // The line shown at the top.
    int FirstVisibleLine() const;
    // Scrolls as little as needed to show the cell of position.
    void ScrollTo(uint32_t position);
    // The top left corner of the cell of position, in the viewport.
    QPoint PointOf(uint32_t position) const;
    // The position nearest to a point in the viewport.
    uint32_t PositionAt(const QPoint& point) const;
    // The characters of the lines on screen, separated by line feeds.
    QString VisibleText() const;
    // Whether a byte belongs to a word (double-click, Ctrl with the arrows),
    // as Windows-1252; IsWordAt in the view's encoding (as UTF-8 every byte
    // of a character beyond ASCII does).
    static bool IsWordByte(char byte);
    bool IsWordAt(uint32_t position) const;

signals:
    void CaretMoved();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void UpdateMetrics() override;
    void UpdateScrollBars() override;

private:
    void MoveCaret(uint32_t position, bool keepAnchor, bool scroll);
    // Moves the caret to a line, keeping the column it had before moving up and down.
    void MoveToLine(int64_t line, bool keepAnchor);
    uint32_t WordStart(uint32_t position) const;
    uint32_t WordEnd(uint32_t position) const;
    void DragTo(const QPoint& point);
    // Offers the selection as the X primary selection, when there is one.
    void OfferSelection() const;
    void RestartBlink();
    void NotifyCaret();
    void PaintText(QPainter& painter, const QRect& area);
    void PaintLine(QPainter& painter, int line, int y, qreal firstColumnX, int64_t firstColumn,
                   int64_t lastColumn);
    // The character starting at position (UTF-8), and its glyph.
    char32_t CharacterAt(uint32_t position, uint32_t end) const;
    quint32 GlyphOf(char32_t character) const;

    TextLines lines_;
    uint32_t caret_ = 0;
    uint32_t anchor_ = 0;
    int64_t goalColumn_ = -1; // the column up and down aim at, or -1

    QRawFont rawFont_;
    std::array<quint32, 256> glyphs_{};           // the glyph of every byte
    mutable QHash<char32_t, quint32> wideGlyphs_; // characters of UTF-8 beyond ASCII

    bool caretShown_ = true;
    bool dragging_ = false;
    QPoint dragPoint_;
    QBasicTimer blink_;
    QBasicTimer dragScroll_;
};

} // namespace korvex
