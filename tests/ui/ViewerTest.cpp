/*
 * Checks the text viewer at three levels: TextLines alone for line breaks and columns, a bare
 * TextView for copying and painting, and the whole way from an archive through the main window to
 * frmText. For the last, Viewing writes an archive of ten blocks and opens it, and its View and
 * Focused show a block by its row. The main window keeps one viewer and reuses it, so pointers
 * from earlier calls refer to the same widget with a new text. Expected lines and columns come
 * from slow, simple counts or from QTextDocument. Positions are byte offsets throughout, also in
 * UTF-8.
 */
#include "Child.h"
#include "GuiFixture.h"

#include "ui/geometry/Twips.h"
#include "ui/list/BlockListModel.h"
#include "ui/list/BlockListView.h"
#include "ui/list/Icons.h"
#include "ui/text/TextCodec.h"
#include "ui/text/TextView.h"
#include "ui/windows/frmText.h"
#include "viewing/TextLines.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QWheelEvent>

using namespace korvex;
using korvex::ArchiveBuilder;
using korvex::test::Child;
using korvex::test::GuiFixture;
using korvex::test::ModelOf;

namespace {

// The last line ends in a break too, so the viewer counts one more, empty line: Numbered(500)
// gives 501.
std::string Numbered(int lines) {
    std::string text;
    for (int i = 1; i <= lines; ++i) {
        text += "Line " + std::to_string(i) + " of the list\r\n";
    }
    return text;
}

// Opens the main window on an archive whose blocks each serve some test. The tests name the blocks
// by row, in the order they are added, from notes.txt at 0 to marked.txt at 9, so a new block
// belongs at the end; the log check for "10 blocks" then changes as well.
struct Viewing {
    Viewing() {
        // Block 5's end lies before its start: a negative size.
        ArchiveBuilder damaged;
        damaged.Add("notes.txt", "ab\r\nc")
            .Add("level1.ldf", "END")
            .Add("empty.txt", "")
            .Add("prices.txt", "\x80 5, caf\xE9")
            .Add("bad.txt", "abc");
        // LastBlock() is the block added last, so this must come directly after bad.txt, which is
        // row 4 in the list and "Block 5" in the log.
        damaged.LastBlock().endOverride = 10;
        // In marked.txt the literal is split after the byte order mark because a hex escape takes
        // in every hex digit that follows: "\xBF" and "d" in one literal would be read as a single
        // escape.
        damaged.Add("long.txt", std::string(3000, 'w') + "\r\n" + std::string(200, 'h'))
            .Add("many.txt", Numbered(500))
            .Add("words.txt", "one two_three\r\nfour five\r\nsix")
            .Add("utf8.txt", "caf\xC3\xA9 \xE2\x82\xAC\r\nna\xC3\xAFve")
            .Add("marked.txt", "\xEF\xBB\xBF"
                               "d\xC3\xA9j\xC3\xA0");
        archive = f.WriteArchive("texts.cfs", damaged);
        f.OpenWindow({archive});
        f.ClickGo();
    }
    // Selects the row, runs the View command and returns the main window's viewer. That is null
    // when none is open. When reading the block fails while a viewer is open, the result is that
    // viewer with its old text, so a result that is not null does not prove that the row is shown.
    frmText* View(int row) {
        Child<BlockListView>(*f.window, "lstFiles")
            ->setCurrentIndex(ModelOf(*f.window)->index(row, 0));
        f.window->SetViewEnabled(true);
        f.window->mnuView_Click();
        frmText* viewer = f.window->Viewer();
        if (viewer != nullptr) {
            // QVERIFY cannot be used here, as it returns without a value from the function it
            // stands in; hence a warning.
            if (!QTest::qWaitForWindowExposed(viewer)) {
                qWarning("the viewer was not exposed");
            }
        }
        return viewer;
    }
    // Views row and gives its text view the focus.
    TextView* Focused(int row) {
        // View(row) is dereferenced unchecked, so this is only for rows whose block can be read.
        TextView* view = Child<TextView>(*View(row), "txtText");
        view->window()->activateWindow();
        view->setFocus(Qt::OtherFocusReason);
        if (!QTest::qWaitForWindowActive(view->window())) {
            qWarning("the viewer was not activated");
        }
        return view;
    }
    GuiFixture f;
    std::string archive;
};

// Where the text box must lie in a window of this size. The 45 twips are both margins together, 30
// before the box and 15 after it, converted as one sum. If 15 twips make a pixel, the box starts
// at 2 and is 3 pixels narrower than the window.
QRect ExpectedBox(const QWidget* window) {
    const int left = Twips::ToPixels(30);
    const int margins = Twips::ToPixels(45);
    return {left, left, window->width() - margins, window->height() - margins};
}

TextView* Box(const QWidget* viewer) {
    return Child<TextView>(*viewer, "txtText");
}

// The middle of position's cell, in the viewport.
QPoint CellCentre(const TextView* view, uint32_t position) {
    // PointOf gives the top left corner of the cell, so half a cell is added each way.
    return view->PointOf(position) +
           QPoint(static_cast<int>(view->CellWidth() / 2), view->LineHeight() / 2);
}

// Just inside the left edge of position's cell: a click there puts the caret
// before that character.
QPoint CellLeft(const TextView* view, uint32_t position) {
    // One pixel in, so that rounding cannot put the click into the cell before.
    return view->PointOf(position) + QPoint(1, view->LineHeight() / 2);
}

// The lines a QTextDocument makes of the same characters: the line breaks a
// plain text box has always shown.
QStringList DocumentLines(const std::string& bytes) {
    QTextDocument document;
    document.setPlainText(TextCodec::Decode(bytes));
    QStringList lines;
    // A document has at least one block, so an empty text gives one empty line, and a break at the
    // end gives an empty last line. block.text() leaves the break out.
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
        lines << block.text();
    }
    return lines;
}

QStringList ViewLines(const TextLines& lines) {
    QStringList result;
    for (int32_t i = 0; i < lines.LineCount(); ++i) {
        // Decodes as Windows-1252 just as DocumentLines does, so the two lists can be compared
        // directly.
        result << TextCodec::Decode(lines.Line(i));
    }
    return result;
}

// The column of every position of a line, counted the plain way.
std::vector<int64_t> NaiveColumns(std::string_view line) {
    // Has one entry more than the line has bytes: entry i is the column where byte i starts, and
    // the last one is the column of the line's end.
    std::vector<int64_t> columns{0};
    for (const char c : line) {
        const int64_t at = columns.back();
        // A tab goes to the next multiple of 8 and takes at least one cell: from column 3 it
        // reaches 8, from column 8 it reaches 16.
        columns.push_back(c == '\t' ? (at / 8 + 1) * 8 : at + 1);
    }
    return columns;
}

// Notes whether a key press reached the object it watches.
class KeySeen : public QObject {
public:
    explicit KeySeen(int key) : key_(key) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == key_) {
            seen = true;
        }
        // Returning false lets the event go on, so watching an object does not change what it
        // does.
        return false;
    }
    bool seen = false;

private:
    int key_;
};

// True if each pixel of the cell has exactly the colour base; one pixel of a glyph or a box is
// enough for false. The cell is in viewport coordinates and is used on the image as it is, which
// needs one image pixel per widget pixel.
bool CellIsBlank(const QImage& image, const QRect& cell, QRgb base) {
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <= in
    // both loops.
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            if (image.pixel(x, y) != base) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

// Qt Test runs the private slots in this order in one process, so what is kept outside a viewer,
// such as the chosen encoding and the clipboard, passes from one test to the next.
class ViewerTest : public QObject {
    Q_OBJECT
private slots:
    void showsTheBlockTextWithItsNameInTheCaption();
    void linesBreakAsAPlainTextBoxBreaksThem();
    void tabsReachTheNextEighthColumnInLinesOfAnyLength();
    void decodesWindows1252AndKeepsTheLastByte();
    void utf8ColumnsCountCharactersInLinesOfAnyLength();
    void utf8FromTheMenuRememberedAndFromTheByteOrderMark();
    void controlCharactersAndZeroBytesShowAsBoxes();
    void emptyBlockOpensAnEmptyViewer();
    void viewingAgainReusesTheWindow();
    void afterClosingANewWindowOpensCentred();
    void failedReadLeavesTheViewerAsItWas();
    void resizeRule();
    void marginsAroundTheTextBox();
    void bothScrollBarsAreAlwaysShown();
    void longLinesAreNotWrapped();
    void selectionWithTheMouseAndCopy();
    void selectionWithTheKeyboard();
    void keyboardAndWheelScrolling();
    void typingChangesNothing();
    void focusIsShownByTheFrame();
    void accessibleAsReadOnlyText();
};

void ViewerTest::showsTheBlockTextWithItsNameInTheCaption() {
    Viewing v;
    frmText* viewer = v.View(0);
    QVERIFY(viewer != nullptr);
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Korvex v1.1 - notes.txt"));
    TextView* box = Box(viewer);
    QCOMPARE(box->LineCount(), 2);
    QCOMPARE(box->LineText(0), QStringLiteral("ab"));
    QCOMPARE(box->LineText(1), QStringLiteral("c"));
    QCOMPARE(box->Text(), QStringLiteral("ab\r\nc")); // the break as it is
    QCOMPARE(box->VisibleText(), QStringLiteral("ab\nc"));
    QVERIFY(box->font().families().contains(QStringLiteral("Courier New")));
    QCOMPARE(box->font().pointSizeF(), 9.0);
    // Equal cache keys mean that the two icons share the same data, which is a stricter test than
    // looking alike.
    QCOMPARE(viewer->windowIcon().cacheKey(), Icons::Program().cacheKey());
    // The whole type is compared because Qt::Dialog and Qt::Tool contain the Qt::Window bit too;
    // testing that bit alone would let them pass.
    QCOMPARE(viewer->windowFlags() & Qt::WindowType_Mask, Qt::Window);
    QCOMPARE(viewer->size(), Twips::Size(7695, 5655));
    QCOMPARE(box->geometry(), ExpectedBox(viewer));
    // Centred over the main window, within a pixel because halving an odd difference rounds.
    QVERIFY(qAbs(viewer->frameGeometry().center().x() - v.f.window->frameGeometry().center().x()) <=
            1);
    QVERIFY(qAbs(viewer->frameGeometry().center().y() - v.f.window->frameGeometry().center().y()) <=
            1);
    // Not modal: the main window stays usable.
    QVERIFY(!viewer->isModal());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(v.f.LogText(), QStringLiteral("--- File info loaded ---\n10 blocks\n"));

    // A new text is shown from its beginning, whatever was scrolled or selected.
    box->SetCaretPosition(box->Lines().Size());
    TextView* many = Box(v.View(6));
    QCOMPARE(many, box);
    QCOMPARE(many->CaretPosition(), 0u);
    QVERIFY(!many->HasSelection());
    QCOMPARE(many->FirstVisibleLine(), 0);
    QCOMPARE(many->horizontalScrollBar()->value(), 0);
    QCOMPARE(many->LineText(0), QStringLiteral("Line 1 of the list"));
}

void ViewerTest::linesBreakAsAPlainTextBoxBreaksThem() {
    // CR LF, a CR alone and an LF alone each end a line.
    struct Case {
        std::string text;
        QStringList lines;
    };
    // The expected lines follow from reading CR LF as one break wherever the two stand in that
    // order. In "x\n\ry" they are reversed and make two breaks with an empty line between; in
    // "p\r\r\nq" the first CR stands alone and the second joins the LF.
    const QList<Case> cases = {
        {"", {""}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"x\n\ry", {"x", "", "y"}},
        {"p\r\r\nq", {"p", "", "q"}},
        {"end\r\n", {"end", ""}},
        {"\r", {"", ""}},
        {"\n\n", {"", "", ""}},
        {"a\r\n\r\nb", {"a", "", "b"}},
    };
    // What is copied has the same lines, each break a line feed.
    TextView view;
    // Each text is checked three ways: as TextLines splits it, as QTextDocument does, which
    // confirms the table itself, and as the view copies it.
    for (const Case& c : cases) {
        const TextLines lines(c.text);
        QCOMPARE(ViewLines(lines), c.lines);
        QCOMPARE(DocumentLines(c.text), c.lines);
        view.SetText(c.text);
        view.SelectAll();
        QCOMPARE(view.CopiedText(), c.lines.join(QLatin1Char('\n')));
    }
    // Many short mixes of breaks, tabs and zero bytes, against the document.
    QRandomGenerator random(11);
    // An array of characters and not a string, because one of its members is a zero byte. The 6
    // below is its length.
    const char alphabet[] = {'a', '\r', '\n', '\t', '\0', 'b'};
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int length = random.bounded(40);
        for (int i = 0; i < length; ++i) {
            text += alphabet[random.bounded(6)];
        }
        const TextLines lines(text);
        QCOMPARE(ViewLines(lines), DocumentLines(text));
        view.SetText(text);
        view.SelectAll();
        QCOMPARE(view.CopiedText(), DocumentLines(text).join(QLatin1Char('\n')));
        // Every position belongs to the line whose span holds it.
        for (uint32_t p = 0; p <= lines.Size(); ++p) {
            const int32_t line = lines.LineOf(p);
            QVERIFY(lines.LineStart(line) <= p);
            // The last line has no following start to ask for, so the line count is tested first.
            // The bytes of a break belong to the line they end.
            QVERIFY(line + 1 == lines.LineCount() || p < lines.LineStart(line + 1));
        }
    }
}

void ViewerTest::tabsReachTheNextEighthColumnInLinesOfAnyLength() {
    const TextLines short_("a\tbc\t\td\r\n\t");
    QCOMPARE(short_.ColumnOf(0, 2), 8);  // b
    QCOMPARE(short_.ColumnOf(0, 5), 16); // the second tab
    QCOMPARE(short_.ColumnOf(0, 7), 25); // after d
    QCOMPARE(short_.LongestColumns(), 25);
    QCOMPARE(short_.PositionAt(0, 5), 1u); // inside the first tab's cells
    QCOMPARE(short_.PositionAt(0, 8), 2u);
    QCOMPARE(short_.PositionAt(0, 99), 7u); // past the end: the end
    QCOMPARE(short_.ColumnOf(1, short_.Size()), 8);

    // Lines across several index chunks, against a plain count.
    QRandomGenerator random(5);
    std::string text = "head\r\n";
    const std::size_t firstLong = text.size();
    // The two long lines differ in their share of tabs, one byte in nine here and one in three
    // below, so their columns run ahead of their byte offsets at different rates.
    for (int i = 0; i < 200000; ++i) {
        text += random.bounded(9) == 0 ? '\t' : 'x';
    }
    text += "\n";
    const std::size_t secondLong = text.size();
    for (int i = 0; i < 140000; ++i) {
        text += random.bounded(3) == 0 ? '\t' : 'y';
    }
    const TextLines lines(text);
    // "head", the x line and the y line; the last one has no break after it, so no empty line
    // follows.
    QCOMPARE(lines.LineCount(), 3);
    const struct {
        int32_t line;
        std::size_t start;
    } longLines[] = {{1, firstLong}, {2, secondLong}};
    for (const auto& l : longLines) {
        QCOMPARE(lines.LineStart(l.line), static_cast<uint32_t>(l.start));
        const std::vector<int64_t> columns = NaiveColumns(lines.Line(l.line));
        QCOMPARE(lines.ColumnOf(l.line, lines.LineEnd(l.line)), columns.back());
        std::vector<std::size_t> offsets;
        // Looks at the byte before, on and after each chunk boundary, where a column carried over
        // from one chunk to the next would go wrong first.
        for (std::size_t chunk = TextLines::ChunkSize; chunk < text.size();
             chunk += TextLines::ChunkSize) {
            for (const std::size_t near : {chunk - 1, chunk, chunk + 1}) {
                // The order matters: near is unsigned, and near - l.start would wrap round to a
                // huge number for a boundary before the line. An offset equal to the line's length
                // passes, as columns has an entry for the end.
                if (near >= l.start && near - l.start < columns.size()) {
                    offsets.push_back(near - l.start);
                }
            }
        }
        for (int i = 0; i < 300; ++i) {
            offsets.push_back(random.bounded(static_cast<quint32>(columns.size())));
        }
        for (const std::size_t offset : offsets) {
            const uint32_t position = static_cast<uint32_t>(l.start + offset);
            QCOMPARE(lines.ColumnOf(l.line, position), columns[offset]);
            // The position at a column is the last whose column is not beyond it.
            const int64_t column = columns[offset] + random.bounded(8);
            // upper_bound finds the first column greater than the one wanted, and the entry before
            // it is the answer. With columns 0, 1, 8 and column 5 it stops at index 2, so the
            // position is 1, the tab that covers column 5. Past the end of the line it yields the
            // line's end.
            const auto after = std::upper_bound(columns.begin(), columns.end(), column);
            QCOMPARE(lines.PositionAt(l.line, column),
                     static_cast<uint32_t>(l.start + (after - columns.begin()) - 1));
        }
    }
    // "head" is left out, as its 4 columns cannot be the most.
    QCOMPARE(lines.LongestColumns(),
             std::max(NaiveColumns(lines.Line(1)).back(), NaiveColumns(lines.Line(2)).back()));
}

void ViewerTest::decodesWindows1252AndKeepsTheLastByte() {
    Viewing v;
    // The byte 80 is the euro sign in Windows-1252 and E9, the last byte of the block, is é; a
    // text read one byte short would lose it.
    QCOMPARE(Box(v.View(3))->Text(), QStringLiteral("\u20AC 5, caf\u00E9"));
    QCOMPARE(Box(v.View(3))->VisibleText(), QStringLiteral("\u20AC 5, caf\u00E9"));
    QCOMPARE(Box(v.View(1))->Text(), QStringLiteral("END"));
    QCOMPARE(v.View(1)->windowTitle(), QStringLiteral("Korvex v1.1 - level1.ldf"));
}

// As UTF-8 a character of several bytes takes one cell, and no position
// found for a column lies inside one; against a plain count, with tabs,
// across index chunks, and with a byte order mark.
void ViewerTest::utf8ColumnsCountCharactersInLinesOfAnyLength() {
    const char* const pieces[] = {"a", "\t", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "b"};
    QRandomGenerator random(17);
    for (const bool mark : {false, true}) {
        std::string text = mark ? "\xEF\xBB\xBF" : "";
        // Runs parallel to text, one entry per byte. The three bytes of a mark begin as false, as
        // nothing may be found inside the mark.
        std::vector<bool> starts(text.size(), false); // where a character starts
        for (int i = 0; i < 150000; ++i) {
            // Each 50000th piece is a break, so there are three long lines and an empty one after
            // the last break.
            const std::string piece = i % 50000 == 49999 ? "\r\n" : pieces[random.bounded(6)];
            starts.push_back(true);
            // Fills in the remaining bytes of the piece. They are false inside a character of
            // several bytes, but true for the LF of a CR LF, which is a character of its own.
            starts.resize(starts.size() + piece.size() - 1, piece == "\r\n");
            text += piece;
        }
        // The end of the text is a valid position as well; with it starts has text.size() + 1
        // entries, as columns has.
        starts.push_back(true);
        starts[0] = true; // the text's start, also before a mark
        TextLines lines(text);
        lines.SetUtf8(true);
        QCOMPARE(lines.MarkSize(), mark ? 3u : 0u);
        // Every position's column counted the plain way, then compared at
        // the chunk boundaries and at random places.
        std::vector<int64_t> columns(text.size() + 1, 0);
        int64_t longest = 0;
        for (int32_t line = 0; line < lines.LineCount(); ++line) {
            int64_t column = 0;
            for (uint32_t p = lines.LineStart(line); p <= lines.LineEnd(line); ++p) {
                columns[p] = column;
                // Only the first byte of a character moves the column on. Position 0 counts as a
                // start even before a mark, so the last condition is needed to keep the mark from
                // taking a cell: with one, positions 0 to 3 are all at column 0.
                if (p < lines.LineEnd(line) && starts[p] && p >= lines.MarkSize()) {
                    column = text[p] == '\t' ? (column / 8 + 1) * 8 : column + 1;
                }
            }
            // The loop above does not step on at the line's end, so column is now the width of the
            // line.
            longest = std::max(longest, column);
        }
        std::vector<uint32_t> checked;
        for (uint32_t chunk = TextLines::ChunkSize; chunk < text.size();
             chunk += TextLines::ChunkSize) {
            // Six bytes to either side take in whole characters around the boundary, as the
            // longest piece has 4 bytes and may be cut by it.
            for (uint32_t near = chunk - 6; near <= chunk + 6; ++near) {
                checked.push_back(near);
            }
        }
        for (int i = 0; i < 3000; ++i) {
            checked.push_back(random.bounded(static_cast<quint32>(text.size() + 1)));
        }
        for (const uint32_t p : checked) {
            const int32_t line = lines.LineOf(p);
            // Leaves out the LF of a CR LF, which lies beyond the line's end and has no column,
            // and the places inside a character.
            if (p > lines.LineEnd(line) || !starts[p]) {
                continue;
            }
            QCOMPARE(lines.ColumnOf(line, p), columns[p]);
            // The position found is not compared with p itself: before and after a mark the column
            // is the same, 0, so two positions are right. What must hold is that it starts a
            // character and has the same column.
            const uint32_t found = lines.PositionAt(line, columns[p]);
            QVERIFY2(starts[found], "a position inside a character");
            QCOMPARE(lines.ColumnOf(line, found), columns[p]);
        }
        QCOMPARE(lines.LongestColumns(), longest);
        // Back to Windows-1252: a byte a cell again.
        lines.SetUtf8(false);
        QCOMPARE(lines.MarkSize(), 0u);
        // With a mark the first three bytes are its own, now three cells. Without one they are
        // whatever the seed gave, perhaps a tab, so they are counted.
        QCOMPARE(lines.ColumnOf(0, 3), mark ? 3 : NaiveColumns(lines.Line(0).substr(0, 3)).back());
    }
}

void ViewerTest::utf8FromTheMenuRememberedAndFromTheByteOrderMark() {
    Viewing v;
    // Opens the view's context menu at a fixed point and returns the entry with this text, or
    // null. The menu stays open, so the callers close it when they are done with the entry.
    const auto menuAction = [](TextView* box, const QString& text) -> QAction* {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                box->viewport()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(box->viewport(), &event);
        auto* menu = box->findChild<QMenu*>(QStringLiteral("CopyMenu"));
        if (menu == nullptr) {
            return nullptr;
        }
        QAction* found = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                found = action;
            }
        }
        return found;
    };
    // The default: the bytes as Windows-1252.
    TextView* box = v.Focused(8);
    QCOMPARE(box->Encoding(), TextEncoding::Windows1252);
    QCOMPARE(box->Text(), QStringLiteral("caf\u00C3\u00A9 \u00E2\u201A\u00AC\r\nna\u00C3\u00AFve"));
    QAction* utf8 = menuAction(box, QStringLiteral("UTF-8"));
    QVERIFY(utf8 != nullptr);
    QAction* windows = menuAction(box, QStringLiteral("Windows-1252"));
    QVERIFY(windows != nullptr && windows->isChecked() && !utf8->isChecked());
    utf8->trigger();
    box->findChild<QMenu*>(QStringLiteral("CopyMenu"))->close();

    // As UTF-8: a character a cell, the caret moves over whole characters.
    QCOMPARE(box->Encoding(), TextEncoding::Utf8);
    QCOMPARE(box->Text(), QStringLiteral("caf\u00E9 \u20AC\r\nna\u00EFve"));
    QCOMPARE(box->LineText(0), QStringLiteral("caf\u00E9 \u20AC"));
    QCOMPARE(box->VisibleText(), QStringLiteral("caf\u00E9 \u20AC\nna\u00EFve"));
    // Six characters in nine bytes, so this is a count of cells and not of bytes.
    QCOMPARE(box->Lines().ColumnOf(0, box->Lines().LineEnd(0)), 6);
    QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(box, Qt::Key_Right);
    }
    QCOMPARE(box->CaretPosition(), 5u); // after "caf" and the two bytes of é
    QTest::keyClick(box, Qt::Key_End);
    // Left from the end goes back over all three bytes of the euro sign, from 9 to 6.
    QTest::keyClick(box, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(box->SelectedText(), QStringLiteral("\u20AC"));
    QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, CellCentre(box, 1));
    QCOMPARE(box->SelectedText(), QStringLiteral("caf\u00E9"));
    // The é is drawn in its cell: not blank.
    const QImage image = box->viewport()->grab().toImage();
    // The double-click above left the word selected, so an empty cell would have the highlight
    // colour and not the plain background.
    QVERIFY(!CellIsBlank(
        image, QRect(box->PointOf(3), QSize(static_cast<int>(box->CellWidth()), box->LineHeight())),
        box->palette().color(QPalette::Highlight).rgb()));

    // Remembered for the next text; a byte order mark opens as UTF-8 whatever
    // was chosen, the mark itself not shown.
    QCOMPARE(Box(v.View(1))->Encoding(), TextEncoding::Utf8);
    QCOMPARE(Box(v.View(1))->Text(), QStringLiteral("END"));
    box = v.Focused(8);
    menuAction(box, QStringLiteral("Windows-1252"))->trigger();
    box->findChild<QMenu*>(QStringLiteral("CopyMenu"))->close();
    QCOMPARE(box->Encoding(), TextEncoding::Windows1252);
    // The text is chosen as Windows-1252 at this point, so UTF-8 can only come from the mark.
    TextView* marked = Box(v.View(9));
    QCOMPARE(marked->Encoding(), TextEncoding::Utf8);
    QCOMPARE(marked->Text(), QStringLiteral("d\u00E9j\u00E0"));
    // Nine bytes but four cells: three bytes are the mark, and é and à have two each.
    QCOMPARE(marked->Lines().ColumnOf(0, marked->Lines().Size()), 4);
    // Opening the marked text has not changed the remembered choice.
    QCOMPARE(Box(v.View(8))->Encoding(), TextEncoding::Windows1252);
    // The choice is static and outlives this test's viewer; the other tests expect the default.
    TextView::SetChosenEncoding(TextEncoding::Windows1252);
}

void ViewerTest::controlCharactersAndZeroBytesShowAsBoxes() {
    TextView view;
    view.resize(300, 120);
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    // The six characters are z, zero, w, space, 01 and x.
    view.SetText(std::string("z\0w \x01x", 6));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.LineText(0), QString::fromUtf16(u"z\0w \x01x", 6)); // kept in the text
    const QImage image = view.viewport()->grab().toImage();
    const QRgb base = view.palette().color(QPalette::Base).rgb();
    const auto cell = [&](uint32_t position) {
        // One pixel less each way, so that rounding of the cell width does not bring in pixels of
        // a neighbour.
        return QRect(view.PointOf(position),
                     QSize(static_cast<int>(view.CellWidth()) - 1, view.LineHeight() - 1));
    };
    QCOMPARE(view.PointOf(2).x() - view.PointOf(1).x(), qRound(view.CellWidth())); // one cell
    QVERIFY(!CellIsBlank(image, cell(0), base));                                   // z
    QVERIFY(!CellIsBlank(image, cell(1), base));                                   // the zero byte
    // The space is the counter-check: it shows that an ordinary empty cell does count as blank, so
    // the boxes are really drawn.
    QVERIFY(CellIsBlank(image, cell(3), base));                                    // a space
    QVERIFY(!CellIsBlank(image, cell(4), base)); // another control character
}

void ViewerTest::emptyBlockOpensAnEmptyViewer() {
    Viewing v;
    frmText* viewer = v.View(2);
    QVERIFY(viewer != nullptr);
    QVERIFY(viewer->isVisible());
    QVERIFY(Box(viewer)->Text().isEmpty());
    // An empty text still has one line, which the caret can stand on.
    QCOMPARE(Box(viewer)->LineCount(), 1);
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Korvex v1.1 - empty.txt"));
}

void ViewerTest::viewingAgainReusesTheWindow() {
    Viewing v;
    frmText* first = v.View(0);
    first->resize(600, 420);
    const QPoint moved = first->pos() + QPoint(17, 11);
    first->move(moved);
    // The window system may carry out moves and sizes later, so these wait for the values; only
    // then is the geometry worth remembering.
    QTRY_COMPARE(first->pos(), moved);
    QTRY_COMPARE(first->size(), QSize(600, 420));
    const QRect where = first->geometry();
    frmText* second = v.View(1);
    QCOMPARE(second, first);
    QCOMPARE(second->geometry(), where);
    QCOMPARE(Box(second)->Text(), QStringLiteral("END"));
    QCOMPARE(second->windowTitle(), QStringLiteral("Korvex v1.1 - level1.ldf"));
}

void ViewerTest::afterClosingANewWindowOpensCentred() {
    Viewing v;
    // A QPointer turns null when its object is deleted, which is how the test sees that closing
    // destroys the viewer and does not merely hide it.
    QPointer<frmText> first = v.View(0);
    first->resize(640, 480);
    first->move(first->pos() + QPoint(40, 40));
    first->close();
    GuiFixture::Settle();
    QVERIFY(!first);
    QVERIFY(v.f.window->Viewer() == nullptr);
    frmText* second = v.View(1);
    QVERIFY(second != nullptr);
    // The default size again, not the 640 by 480 of the closed window, and centred in spite of the
    // move by 40.
    QCOMPARE(second->size(), Twips::Size(7695, 5655));
    QVERIFY(qAbs(second->frameGeometry().center().x() - v.f.window->frameGeometry().center().x()) <=
            1);
}

void ViewerTest::failedReadLeavesTheViewerAsItWas() {
    Viewing v;
    // The first failure happens with no viewer open, the second below with one. Both must be
    // logged, which makes the count of 2 at the end.
    QVERIFY(v.View(4) == nullptr); // no viewer opens for a failed read
    QVERIFY(v.f.LogText().contains(
        QStringLiteral("--- Error --------------\nBlock 5: Its data size is negative (")));
    frmText* viewer = v.View(0);
    // The same window comes back, still with the caption and the text of row 0.
    QVERIFY(v.View(4) == viewer);
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Korvex v1.1 - notes.txt"));
    QCOMPARE(Box(viewer)->Text(), QStringLiteral("ab\r\nc"));
    QCOMPARE(v.f.LogText().count(QStringLiteral("--- Error")), 2);
}

void ViewerTest::resizeRule() {
    Viewing v;
    frmText* viewer = v.View(0);
    const QSize minimum = frmText::MinimumOuterSize();
    QCOMPARE(minimum, Twips::Size(5000, 4000));
    // What the window's frame adds to the size. The minimum holds for the outer size, while
    // resize() takes the inner one, so the frame is subtracted from each request below.
    const QSize frame = viewer->frameGeometry().size() - viewer->size();

    struct Case {
        QSize request; // outer size, in twips
        QSize expected;
    };
    const int h = viewer->frameGeometry().height();
    const int w = viewer->frameGeometry().width();
    // Too narrow, too low, exactly the minimum, a little above it, and too small both ways. A side
    // that is large enough must keep its size while the other is held at the minimum.
    const QList<Case> cases = {{QSize(Twips::ToPixels(3000), h), QSize(minimum.width(), h)},
                               {QSize(w, Twips::ToPixels(2000)), QSize(w, minimum.height())},
                               {minimum, minimum},
                               {minimum + QSize(50, 30), minimum + QSize(50, 30)},
                               {QSize(10, 10), minimum}};
    for (const Case& c : cases) {
        viewer->resize(c.request - frame);
        QTRY_COMPARE(viewer->frameGeometry().size(), c.expected);
        QTRY_COMPARE(Box(viewer)->geometry(), ExpectedBox(viewer));
    }

    // Minimizing must leave the box where it was, so its place is noted first; after maximizing
    // and restoring it follows the window again.
    const QRect placed = Box(viewer)->geometry();
    viewer->showMinimized();
    QTRY_VERIFY(viewer->isMinimized());
    QCOMPARE(Box(viewer)->geometry(), placed);
    viewer->showMaximized();
    QTRY_VERIFY(viewer->isMaximized());
    QTRY_COMPARE(Box(viewer)->geometry(), ExpectedBox(viewer));
    viewer->showNormal();
    QTRY_COMPARE(Box(viewer)->geometry(), ExpectedBox(viewer));
}

void ViewerTest::marginsAroundTheTextBox() {
    // 30 twips left and top, 15 right and bottom, at every size.
    Viewing v;
    frmText* viewer = v.View(5);
    for (const QSize size : {viewer->size(), QSize(900, 700), QSize(641, 533)}) {
        viewer->resize(size);
        QTRY_COMPARE(Box(viewer)->geometry(), ExpectedBox(viewer));
        const QRect box = Box(viewer)->geometry();
        QCOMPARE(box.left(), Twips::ToPixels(30));
        QCOMPARE(box.top(), Twips::ToPixels(30));
        // The difference of two rounded values and not ToPixels(15), because the box is laid out
        // that way and the two can differ by a pixel.
        QCOMPARE(viewer->width() - box.left() - box.width(),
                 Twips::ToPixels(45) - Twips::ToPixels(30));
        QCOMPARE(viewer->height() - box.top() - box.height(),
                 Twips::ToPixels(45) - Twips::ToPixels(30));
        // right() is the last pixel inside the box, hence the - 1. Here 15 twips are converted on
        // their own, so a pixel of rounding is allowed.
        QVERIFY(qAbs(viewer->width() - box.right() - 1 - Twips::ToPixels(15)) <= 1);
    }
}

void ViewerTest::bothScrollBarsAreAlwaysShown() {
    Viewing v;
    for (const int row : {0, 2, 5, 6}) { // short, empty, long lines, many lines
        TextView* box = Box(v.View(row));
        QCOMPARE(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(box->horizontalScrollBar()->isVisible());
        QVERIFY(box->verticalScrollBar()->isVisible());
    }
    // Their ranges follow the text: nothing to scroll in a short one.
    TextView* box = Box(v.View(0));
    QCOMPARE(box->verticalScrollBar()->maximum(), 0);
    QCOMPARE(box->horizontalScrollBar()->maximum(), 0);
    box = Box(v.View(6));
    // The range stops when the last line reaches the bottom of the view: with 501 lines and 20
    // visible it would be 481.
    QCOMPARE(box->verticalScrollBar()->maximum(), box->LineCount() - box->VisibleLineCount());
}

void ViewerTest::longLinesAreNotWrapped() {
    Viewing v;
    TextView* box = Box(v.View(5));
    QCOMPARE(box->LineCount(), 2);
    QCOMPARE(box->LineText(0), QString(3000, 'w'));
    QCOMPARE(box->LineText(1), QString(200, 'h'));
    // The horizontal extent is that of the longest line.
    const int extent = box->horizontalScrollBar()->maximum() + box->viewport()->width();
    QVERIFY(qAbs(extent - (2 * TextView::Margin + qCeil(3000 * box->CellWidth()) + 1)) <= 1);
    QCOMPARE(box->horizontalScrollBar()->value(), 0);
    QCOMPARE(box->CaretPosition(), 0u);
    // The second line is drawn just below the first, not several rows down.
    QCOMPARE(box->PointOf(3002).y() - box->PointOf(0).y(), box->LineHeight());
}

void ViewerTest::selectionWithTheMouseAndCopy() {
    Viewing v;
    TextView* box = v.Focused(7); // "one two_three", "four five", "six"
    QWidget* port = box->viewport();

    // Press before "one", drag over the first line to after "fo" on the second.
    QTest::mousePress(port, Qt::LeftButton, {}, CellLeft(box, 0));
    QTest::mouseMove(port, CellLeft(box, 9));
    QCOMPARE(box->SelectedText(), QStringLiteral("one two_t"));
    QTest::mouseMove(port, CellLeft(box, 17));
    QTest::mouseRelease(port, Qt::LeftButton, {}, CellLeft(box, 17));
    QCOMPARE(box->SelectedText(), QStringLiteral("one two_three\r\nfo"));

    // Shift-click extends the selection from its anchor.
    QTest::mouseClick(port, Qt::LeftButton, Qt::ShiftModifier, CellLeft(box, 27));
    QCOMPARE(box->SelectedText(), QStringLiteral("one two_three\r\nfour five\r\ns"));

    // A click anywhere else ends it; a double-click takes the word.
    QTest::mouseClick(port, Qt::LeftButton, {}, CellCentre(box, 5));
    QVERIFY(!box->HasSelection());
    // The underscore counts as part of the word, so both halves are taken.
    QTest::mouseDClick(port, Qt::LeftButton, {}, CellCentre(box, 6));
    QCOMPARE(box->SelectedText(), QStringLiteral("two_three"));

    // Copy puts the selected characters on the clipboard, every break as a
    // line feed; the view keeps its CR LF.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("two_three"));
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("one two_three\nfour five\nsix"));
    QCOMPARE(box->Text(), QStringLiteral("one two_three\r\nfour five\r\nsix"));
    QCOMPARE(box->SelectedText(), QStringLiteral("one two_three\r\nfour five\r\nsix"));

    // The selection is painted: a selected cell is not the plain background.
    const QImage image = port->grab().toImage();
    // Position 3 is the space after "one", so no glyph covers the middle of its cell and the
    // highlight is seen pure.
    QCOMPARE(image.pixel(CellCentre(box, 3)), box->palette().color(QPalette::Highlight).rgb());
}

void ViewerTest::selectionWithTheKeyboard() {
    Viewing v;
    TextView* box = v.Focused(7);
    QTest::keyClick(box, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(box, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(box->SelectedText(), QStringLiteral("on"));
    // The caret was at column 2 of the first line and moves to the same column of the second,
    // position 15 + 2 = 17.
    QTest::keyClick(box, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(box->SelectedText(), QStringLiteral("one two_three\r\nfo"));
    QTest::keyClick(box, Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
    QCOMPARE(box->SelectedText(), QStringLiteral("one two_three\r\nfour five\r\nsix"));
    // Without Shift the caret moves one step from where it is, 29 to 28, and drops the selection;
    // it does not jump to the selection's start.
    QTest::keyClick(box, Qt::Key_Left);
    QVERIFY(!box->HasSelection());
    QCOMPARE(box->CaretPosition(), 28u);
    // The anchor is now 28 and the caret goes to 0, so the selection also works with the caret at
    // its front.
    QTest::keyClick(box, Qt::Key_Home, Qt::ShiftModifier | Qt::ControlModifier);
    QCOMPARE(box->SelectedText(), QStringLiteral("one two_three\r\nfour five\r\nsi"));
    QCOMPARE(box->CaretPosition(), 0u);
    QTest::keyClick(box, Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(box->CaretPosition(), 4u); // the next word
    // The next word starts on the following line, so the step from 4 to 15 takes the break along.
    QTest::keyClick(box, Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    QCOMPARE(box->SelectedText(), QStringLiteral("two_three\r\n"));

    // Page Down with Shift selects a page of lines.
    TextView* many = v.Focused(6);
    const int page = many->VisibleLineCount();
    QVERIFY(page > 3);
    QTest::keyClick(many, Qt::Key_PageDown, Qt::ShiftModifier);
    QCOMPARE(many->Lines().LineOf(many->CaretPosition()), page);
    // From the start of the text to the start of the line one page down, so exactly page whole
    // lines with their breaks.
    QCOMPARE(many->SelectedText(), many->Text(0, many->Lines().LineStart(page)));
    // Back at the anchor the selection is empty, which must count as none.
    QTest::keyClick(many, Qt::Key_PageUp, Qt::ShiftModifier);
    QVERIFY(!many->HasSelection());
    // Select all takes in everything and leaves the text where it is.
    QTest::keyClick(many, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(many->SelectionStart(), 0u);
    QCOMPARE(many->SelectionEnd(), many->Lines().Size());
    QCOMPARE(many->FirstVisibleLine(), 0);
}

void ViewerTest::keyboardAndWheelScrolling() {
    Viewing v;
    TextView* box = v.Focused(6); // 500 numbered lines and an empty last one
    const int page = box->VisibleLineCount();
    const int last = box->LineCount() - 1;
    QCOMPARE(box->FirstVisibleLine(), 0);

    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int caretLine;
        int firstLine;
    };
    const QList<Step> steps = {
        {Qt::Key_Down, {}, 1, 0},
        {Qt::Key_PageDown, {}, 1 + page, page},
        {Qt::Key_Up, {}, page, page},
        {Qt::Key_Up, {}, page - 1, page - 1}, // the caret pulls the text along
        {Qt::Key_PageUp, {}, 0, 0},
        {Qt::Key_End, Qt::ControlModifier, last, last - page + 1},
        {Qt::Key_Home, Qt::ControlModifier, 0, 0},
    };
    for (const Step& s : steps) {
        QTest::keyClick(box, s.key, s.modifiers);
        QCOMPARE(box->Lines().LineOf(box->CaretPosition()), s.caretLine);
        QCOMPARE(box->FirstVisibleLine(), s.firstLine);
    }
    // Up and down keep the column where the lines are long enough.
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_End); // "Line 2 of the list": column 18
    QCOMPARE(box->Lines().ColumnOf(1, box->CaretPosition()), 18);
    for (int i = 0; i < 8; ++i) {
        // Eight steps lead from line index 1 to 9. That line has 19 characters, so column 18 is
        // one before its end and shows that the column is kept, not the place at the end.
        QTest::keyClick(box, Qt::Key_Down); // line 10 is one longer
    }
    QCOMPARE(box->Lines().ColumnOf(9, box->CaretPosition()), 18);
    QTest::keyClick(box, Qt::Key_Home);
    QCOMPARE(box->CaretPosition(), box->Lines().LineStart(9));

    // The wheel scrolls three lines a notch, without moving the caret.
    const uint32_t caret = box->CaretPosition();
    const int before = box->FirstVisibleLine();
    const QPoint inside = box->viewport()->rect().center();
    // An angle of -120 is one notch towards the user, which scrolls down. It is sent to the
    // viewport, where a real wheel event arrives.
    QWheelEvent wheel(inside, box->viewport()->mapToGlobal(inside), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(box->viewport(), &wheel);
    QCOMPARE(box->FirstVisibleLine(), before + QApplication::wheelScrollLines());
    QCOMPARE(box->CaretPosition(), caret);

    // End and Home on a long line scroll sideways to the caret.
    TextView* wide = v.Focused(5);
    QTest::keyClick(wide, Qt::Key_End);
    QCOMPARE(wide->CaretPosition(), 3000u);
    QVERIFY(wide->horizontalScrollBar()->value() > 0);
    const QPoint caretAt = wide->PointOf(wide->CaretPosition());
    // Having scrolled at all is not enough, the caret itself must be in view.
    QVERIFY(wide->viewport()->rect().contains(caretAt));
    QTest::keyClick(wide, Qt::Key_Home);
    QCOMPARE(wide->horizontalScrollBar()->value(), 0);
}

void ViewerTest::typingChangesNothing() {
    Viewing v;
    TextView* box = v.Focused(0);
    QTest::keyClicks(box, "typed");
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Tab}) {
        QTest::keyClick(box, key);
    }
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    // Everything is selected first, so that Ctrl+X would have something to take away.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(box->Text(), QStringLiteral("ab\r\nc"));
    QCOMPARE(box->LineCount(), 2);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("pasted")); // no cut
    // A key the view does not use goes on to its window.
    KeySeen escape(Qt::Key_Escape);
    // The filter watches the window while the key is sent to the view, so it sees the press only
    // if the view leaves it unhandled and Qt passes it up to the parent.
    box->window()->installEventFilter(&escape);
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(escape.seen);
}

void ViewerTest::focusIsShownByTheFrame() {
    Viewing v;
    TextView* box = v.Focused(0);
    QVERIFY(box->hasFocus());
    // Grabs the whole view and not its viewport, since the frame lies outside the viewport.
    const QImage focused = box->grab().toImage();
    box->clearFocus();
    QVERIFY(!box->hasFocus());
    const QImage plain = box->grab().toImage();
    QCOMPARE(focused.size(), plain.size());
    // The frame's pixels differ; the text inside is drawn the same.
    bool frameDiffers = false;
    // Compares only the top and bottom rows of pixels, which belong to the frame, and stops at the
    // first difference.
    for (int x = 0; x < plain.width() && !frameDiffers; ++x) {
        frameDiffers = focused.pixel(x, 0) != plain.pixel(x, 0) ||
                       focused.pixel(x, plain.height() - 1) != plain.pixel(x, plain.height() - 1);
    }
    QVERIFY(frameDiffers);
    // A click gives it the focus back.
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, CellLeft(box, 1));
    QVERIFY(box->hasFocus());
    QCOMPARE(box->CaretPosition(), 1u);
}

void ViewerTest::accessibleAsReadOnlyText() {
    Viewing v;
    TextView* box = v.Focused(7);
    // Qt keeps this interface and deletes it itself, so the test must not.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QVERIFY(!box->accessibleName().isEmpty());
    QCOMPARE(accessible->text(QAccessible::Name), box->accessibleName());
    QVERIFY(accessible->state().readOnly);
    QVERIFY(accessible->state().multiLine);
    // The value gives each break as one line feed, whereas the offsets of the text interface below
    // count CR and LF separately: 13 + 2 + 9 + 2 + 3 = 29.
    QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("one two_three\nfour five\nsix"));

    QAccessibleTextInterface* text = accessible->textInterface();
    QVERIFY(text != nullptr);
    QCOMPARE(text->characterCount(), 29);
    QCOMPARE(text->text(4, 13), QStringLiteral("two_three"));
    int start = 0;
    int end = 0;
    // Offset 16 is the "o" of "four". The line around it runs from 15 to 26, its break included,
    // with the end not part of it.
    QCOMPARE(text->textAtOffset(16, QAccessible::LineBoundary, &start, &end),
             QStringLiteral("four five\r\n"));
    QCOMPARE(start, 15);
    QCOMPARE(end, 26);
    QCOMPARE(text->textAtOffset(6, QAccessible::WordBoundary, &start, &end),
             QStringLiteral("two_three"));
    QCOMPARE(text->textAfterOffset(16, QAccessible::LineBoundary, &start, &end),
             QStringLiteral("six"));
    QCOMPARE(text->textBeforeOffset(16, QAccessible::LineBoundary, &start, &end),
             QStringLiteral("one two_three\r\n"));
    QTest::keyClick(box, Qt::Key_Down);
    // Assistive programs read the caret here, so it must follow a key press at once.
    QCOMPARE(text->cursorPosition(), static_cast<int>(box->CaretPosition()));
    // The first 0 is the number of the selection, the other two are its start and end.
    text->setSelection(0, 0, 3);
    QCOMPARE(box->SelectedText(), QStringLiteral("one"));
    QCOMPARE(text->selectionCount(), 1);
}

// Defines main, so this test is a program separate from the other viewer tests.
QTEST_MAIN(ViewerTest)
#include "ViewerTest.moc"
