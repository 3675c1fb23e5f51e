/*
 * Checks the hex viewer from the outside: the lines it shows, its window's life and size,
 * scrolling, selection, copying, going to an offset and what it tells assistive tools. Hexing
 * writes an archive of five blocks, two of them sound, one empty and two with altered ends, and
 * loads it in a main window. A test picks a row and triggers the menu action through View(), then
 * asks the HexView in the returned window for its state. Expected lines come from the archive's
 * bytes read back from disk, so the comparison doesn't depend on what the viewer read.
 */
#include "Child.h"
#include "GuiFixture.h"

#include "ui/geometry/Twips.h"
#include "ui/hex/HexView.h"
#include "ui/list/BlockListView.h"
#include "ui/windows/frmHex.h"
#include "ui/windows/frmText.h"
#include "viewing/HexLines.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

using namespace korvex;
using korvex::test::Child;
using korvex::test::GuiFixture;
using korvex::test::ModelOf;

namespace {

// The lines of bytes as hexdump -C -v prints them, one QString each, the
// end line (the size) last.
QStringList Expected(const std::string& bytes) {
    QStringList lines;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // The last line takes what is left: 46 bytes give lines at 0, 16 and 32, the third with 14
    // bytes.
    for (std::size_t at = 0; at < bytes.size(); at += 16) {
        lines.append(QString::fromStdString(HexLines::Line(
            static_cast<int64_t>(at), data + at, std::min<std::size_t>(16, bytes.size() - at))));
    }
    // No bytes give no lines at all, not even an end line, as hexdump does for empty input.
    if (!bytes.empty()) {
        // Eight hex digits padded with zeros, so 46 bytes end in 0000002e.
        lines.append(QStringLiteral("%1").arg(bytes.size(), 8, 16, QLatin1Char('0')));
    }
    return lines;
}

struct Hexing {
    // Row r of the list holds block r + 1. The overrides change the block added just before them,
    // so each must directly follow its Add().
    Hexing() {
        ArchiveBuilder builder;
        builder.Add("hello.txt", "Hello, world!\x01\x02\xff" + std::string(30, 'z'));
        ArchiveBuilder::Block big;
        big.name = "big.smk";
        // Large enough to need scrolling: 2000000 / 16 = 125000 lines, and the end line after
        // them.
        big.generatedSize = 2000000;
        builder.Add(big).Add("empty.aud", "");
        builder.Add("negative.spr", "abc");
        // An end before the block's start, which makes its size negative.
        builder.LastBlock().endOverride = 10;
        builder.Add("outside.pal", "abc");
        // An end far beyond the end of the file, so the range can't be read.
        builder.LastBlock().endOverride = 1 << 30;
        archive = f.WriteArchive("hex.cfs", builder, &layout);
        // The whole file is kept so that BlockBytes() can cut a block out of it without the
        // viewer.
        bytes = ReadFile(archive).value();
        f.OpenWindow({archive});
        f.ClickGo();
        logBefore = f.LogText();
    }
    // Takes the block number from 1, while rows count from 0. Meant for blocks with an ordinary
    // range; the tests ask for blocks 1 and 2.
    std::string BlockBytes(int block) const {
        const auto start = static_cast<std::size_t>(layout.dataStarts[block - 1]);
        const auto end = static_cast<std::size_t>(layout.dataEnds[block - 1]);
        return bytes.substr(start, end - start);
    }
    // Opens a row, counted from 0, the way the menu does. The result is whatever hex viewer the
    // main window has afterwards: null if there is none, or the earlier window if this block could
    // not be shown.
    frmHex* View(int row) {
        Child<BlockListView>(*f.window, "lstFiles")
            ->setCurrentIndex(ModelOf(*f.window)->index(row, 0));
        Child<QAction>(*f.window, "mnuViewHex")->trigger();
        return f.window->HexViewer();
    }
    // What was logged since the load, found by cutting off the old text's length; it relies on the
    // log growing at its end.
    QString NewLog() const { return f.LogText().mid(logBefore.size()); }

    GuiFixture f;
    std::string archive;
    ArchiveBuilder::Layout layout;
    std::string bytes;
    QString logBefore;
};

} // namespace

// Each slot builds its own Hexing, but the clipboard is shared by the whole process and can still
// hold text from an earlier slot.
class HexViewerTest : public QObject {
    Q_OBJECT
private slots:
    void showsTheBlocksLinesAsHexdumpDoes();
    void enabledForEveryBlockEmptyForNoBytes();
    void damagedRangeLogsAndLeavesTheViewer();
    void reusedLikeTheTextViewerAndEscapeCloses();
    void startsWideEnoughForAWholeLine();
    void scrollsByKeysAndWheel();
    void selectsAndCopiesLinesAsShown();
    void contextMenuAndPrimarySelection();
    void ctrlGGoesToAnOffset();
    void accessibleTextIsTheVisibleLines();
};

void HexViewerTest::showsTheBlocksLinesAsHexdumpDoes() {
    Hexing h;
    frmHex* hex = h.View(0);
    QVERIFY(hex != nullptr);
    QVERIFY(hex->isVisible());
    QCOMPARE(hex->windowTitle(), QStringLiteral("Korvex v1.1 - hello.txt (hex)"));
    HexView* view = Child<HexView>(*hex, "txtHex");
    QVERIFY(view->font().families().contains(QStringLiteral("Courier New")));
    QCOMPARE(view->font().pointSizeF(), 9.0);
    QCOMPARE(view->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QCOMPARE(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    const QStringList expected = Expected(h.BlockBytes(1));
    QCOMPARE(view->LineCount(), expected.size());
    for (int line = 0; line < expected.size(); ++line) {
        QCOMPARE(view->LineText(line), expected[line]);
    }
    // Expected() formats with HexLines::Line, so a mistake there could pass unseen in the loop
    // above. This literal fixes the layout itself, with dots for the three bytes that don't print.
    QCOMPARE(view->LineText(0),
             QStringLiteral("00000000  48 65 6c 6c 6f 2c 20 77  6f 72 6c 64 21 01 02 ff  "
                            "|Hello, world!...|"));
    // 13 characters of text, 3 other bytes and 30 letters z make 46, which is 2e in hex.
    QCOMPARE(view->LineText(view->LineCount() - 1), QStringLiteral("0000002e"));
    // The text box keeps the viewer's margins.
    QCOMPARE(view->geometry().topLeft(), QPoint(Twips::ToPixels(30), Twips::ToPixels(30)));
    QCOMPARE(h.NewLog(), QString());
}

void HexViewerTest::enabledForEveryBlockEmptyForNoBytes() {
    Hexing h;
    // The popup is opened for each row because the action's state is checked as the user would
    // find it there.
    for (const int row : {0, 1, 2, 3, 4}) {
        QVERIFY(h.f.RightClickRow(row));
        QVERIFY2(Child<QAction>(*h.f.window, "mnuViewHex")->isEnabled(), "every block");
        h.f.ClosePopup();
    }
    for (const int row : {2, 3}) { // size 0, and negative
        frmHex* hex = h.View(row);
        QVERIFY(hex != nullptr);
        QCOMPARE(Child<HexView>(*hex, "txtHex")->LineCount(), 0);
        QCOMPARE(Child<HexView>(*hex, "txtHex")->VisibleText(), QString());
    }
    // The caption follows the last block asked for, even though it has no lines to show.
    QCOMPARE(h.f.window->HexViewer()->windowTitle(),
             QStringLiteral("Korvex v1.1 - negative.spr (hex)"));
    QCOMPARE(h.NewLog(), QString());
}

void HexViewerTest::damagedRangeLogsAndLeavesTheViewer() {
    Hexing h;
    QVERIFY(h.View(4) == nullptr); // none opened
    QVERIFY(h.NewLog().startsWith(QStringLiteral("--- Error --------------\nBlock 5: ")));
    // A log entry has "--- " once, in its heading, as the closing run of dashes ends in a line
    // feed. The count is therefore the number of entries.
    QCOMPARE(h.NewLog().count(QStringLiteral("--- ")), 1);
    frmHex* hex = h.View(0);
    // A viewer on a good block is open from here on, so the second failure can show that it is
    // left alone.
    const QString before = h.f.LogText();
    QCOMPARE(h.View(4), hex); // kept, with its block and caption
    QCOMPARE(hex->windowTitle(), QStringLiteral("Korvex v1.1 - hello.txt (hex)"));
    // The caption alone could be right while the bytes had been swapped, so the source is checked
    // too.
    QCOMPARE(Child<HexView>(*hex, "txtHex")->Source()->BlockNumber(), 1);
    QVERIFY(h.f.LogText().mid(before.size()).startsWith(QStringLiteral("--- Error")));
}

void HexViewerTest::reusedLikeTheTextViewerAndEscapeCloses() {
    Hexing h;
    frmHex* first = h.View(0);
    // Moved and resized away from the starting geometry; otherwise a new window in the same place
    // would look like a reused one.
    first->move(first->pos() + QPoint(15, 10));
    first->resize(first->size() + QSize(40, 30));
    const QRect geometry = first->geometry();
    QCOMPARE(h.View(1), first);
    QCOMPARE(first->geometry(), geometry);
    QCOMPARE(first->windowTitle(), QStringLiteral("Korvex v1.1 - big.smk (hex)"));
    QCOMPARE(Child<HexView>(*first, "txtHex")->FirstVisibleLine(), 0);
    QVERIFY2(h.f.window->Viewer() == nullptr, "the text viewer is a window of its own");

    // Turns null when the window is deleted, which shows that Escape destroys this window and
    // doesn't just hide it.
    QPointer<frmHex> closing = first;
    QTest::keyClick(Child<HexView>(*first, "txtHex"), Qt::Key_Escape);
    // Deletion may wait for the event loop, so this polls instead of checking once.
    QTRY_VERIFY(closing.isNull());
    frmHex* again = h.View(0);
    QVERIFY(again != nullptr);
    // The size set above belonged to the deleted window; a new one begins at its starting size.
    QCOMPARE(again->size(), again->StartSize());
}

void HexViewerTest::startsWideEnoughForAWholeLine() {
    Hexing h;
    // The large block is used because its lines are full and it needs the vertical scroll bar,
    // which takes width from the viewport.
    frmHex* window = h.View(1);
    // Sizes are read after the window is on screen, when layout and scroll bars have settled.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    HexView* view = Child<HexView>(*window, "txtHex");
    QCOMPARE(window->height(), Twips::Size(7695, 5655).height());
    QVERIFY2(window->width() >= Twips::Size(7695, 5655).width(), "narrower than the text viewer");
    // The line and its margins in the viewport, with nothing to scroll sideways.
    const int line = static_cast<int>(std::ceil(HexLines::LineLength * view->CellWidth()));
    // The viewport is measured, not the window, because the frame, the viewer's margins and the
    // scroll bar all take their share.
    QVERIFY2(view->viewport()->width() >= line + 2 * HexView::Margin,
             qPrintable(QStringLiteral("viewport %1 px for a line of %2 px")
                            .arg(view->viewport()->width())
                            .arg(line)));
    QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
    QVERIFY2(!view->horizontalScrollBar()->isVisible(), "a scroll bar with nothing to scroll");
    QVERIFY(view->verticalScrollBar()->isVisible());
    // Not much wider either: at most a few cells to spare.
    QVERIFY(view->viewport()->width() <= line + 2 * HexView::Margin + 4 * view->CellWidth() ||
            window->width() == Twips::Size(7695, 5655).width());
    // Narrower than a line, it scrolls sideways as far as the line goes.
    window->resize(window->width() / 2 + 100, window->height());
    QTRY_VERIFY(view->horizontalScrollBar()->isVisible());
    // The range is the content's width less the viewport's: if line and margins took 560 pixels
    // and the viewport 400, the maximum would be 160.
    QCOMPARE(view->horizontalScrollBar()->maximum(),
             static_cast<int>(std::ceil(line + 2 * HexView::Margin - view->viewport()->width())));
    // Doubling half the width plus 100 gives about 200 pixels more than at the start, so the line
    // fits again.
    window->resize(window->width() * 2, window->height());
    QTRY_VERIFY(!view->horizontalScrollBar()->isVisible());
}

void HexViewerTest::scrollsByKeysAndWheel() {
    Hexing h;
    HexView* view = Child<HexView>(*h.View(1), "txtHex");
    view->setFocus();
    // Serves as the page size: Page Down must move the top line by exactly this many.
    const int rows = view->VisibleLineCount();
    QTest::keyClick(view, Qt::Key_PageDown);
    QCOMPARE(view->FirstVisibleLine(), rows);
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(view->CurrentLine(), view->LineCount() - 1);
    // At the end the last line sits on the bottom row, with no blank rows after it.
    QCOMPARE(view->FirstVisibleLine() + rows, view->LineCount());
    QCOMPARE(view->VisibleText().split(QLatin1Char('\n')).last(),
             view->LineText(view->LineCount() - 1));
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(view->FirstVisibleLine(), 0);
    QTest::keyClick(view, Qt::Key_Down);
    // Down moves the current line, which is separate from the first visible one.
    QCOMPARE(view->CurrentLine(), 1);
    QTest::keyClick(view, Qt::Key_Right);
    // Moving right has nothing to do when a whole line already fits, so both outcomes count.
    QVERIFY(view->horizontalScrollBar()->value() > 0 ||
            view->horizontalScrollBar()->maximum() == 0);
    const QPoint centre = view->viewport()->rect().center();
    // An angle of -120 is one notch of an ordinary wheel towards the user. The event goes to the
    // viewport, where a scroll area receives its mouse input.
    QWheelEvent wheel(centre, view->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    QVERIFY(view->FirstVisibleLine() > 0);
}

void HexViewerTest::selectsAndCopiesLinesAsShown() {
    Hexing h;
    HexView* view = Child<HexView>(*h.View(1), "txtHex");
    const int y1 = HexView::Margin + view->LineHeight() + view->LineHeight() / 2;
    const int y3 = HexView::Margin + 3 * view->LineHeight() + view->LineHeight() / 2;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, y1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(20, y3));
    QVERIFY(view->HasSelection());
    QCOMPARE(view->SelectionFirst(), 1);
    QCOMPARE(view->SelectionLast(), 3);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    const QStringList expected = Expected(h.BlockBytes(2).substr(16, 48));
    QString lines;
    for (int i = 0; i < 3; ++i) {
        lines += view->LineText(i + 1) + QLatin1Char('\n');
    }
    QCOMPARE(QGuiApplication::clipboard()->text(), lines);
    QCOMPARE(view->LineText(1).left(8), QStringLiteral("00000010"));
    // The bytes of lines 1 to 3, each in its place of the layout.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(lines.split(QLatin1Char('\n'))[i].mid(8), expected[i].mid(8));
    }

    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(view->SelectionLast(), 4);
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(view->SelectionFirst(), 0);
    QCOMPARE(view->SelectionLast(), view->LineCount() - 1);
    // The block's lines must stay within the copying limit, or the Copy() that follows would not
    // be a fair check of copying everything.
    QVERIFY(view->LineCount() <= HexView::MaximumCopyLines);
    QVERIFY(view->Copy());
    // Each copied line ends in a line feed, the last one included, so the feeds count the lines.
    QCOMPARE(QGuiApplication::clipboard()->text().count(QLatin1Char('\n')), view->LineCount());
}

void HexViewerTest::contextMenuAndPrimarySelection() {
    Hexing h;
    HexView* view = Child<HexView>(*h.View(0), "txtHex");
    QMenu* menu = view->ContextMenu();
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions()[0]->text(), QStringLiteral("Copy"));
    QCOMPARE(menu->actions()[1]->text(), QStringLiteral("Select All"));
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10),
                            view->viewport()->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(view->viewport(), &event);
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(!menu->actions()[0]->isEnabled()); // nothing selected yet
    menu->actions()[1]->trigger();
    menu->hide();
    QVERIFY(view->HasSelection());
    QCOMPARE(view->SelectionLast(), view->LineCount() - 1);
    // Emptied first, so that text left by an earlier copy can't satisfy the comparison.
    QGuiApplication::clipboard()->clear();
    menu->actions()[0]->trigger();
    // All of it: what hexdump -C prints, the end line included.
    QCOMPARE(QGuiApplication::clipboard()->text(),
             Expected(h.BlockBytes(1)).join(QLatin1Char('\n')) + QLatin1Char('\n'));
    // Platforms without a primary selection, the one pasted with the middle button on X11, skip
    // this part.
    if (QGuiApplication::clipboard()->supportsSelection()) {
        const int y = HexView::Margin + view->LineHeight() / 2;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, y));
        // The click alone fills the primary selection; Copy is not triggered.
        QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Selection),
                 view->LineText(0) + QLatin1Char('\n'));
    }
}

void HexViewerTest::ctrlGGoesToAnOffset() {
    Hexing h;
    frmHex* hex = h.View(1);
    HexView* view = Child<HexView>(*hex, "txtHex");
    struct Step {
        QString typed;
        int64_t line; // -1: refused, the current line stays
    };
    const Step steps[] = {{QStringLiteral("0x1000"), 0x100},
                          {QStringLiteral("1000000"), 62500},
                          {QStringLiteral("0X1e847f"), 1999999 / 16},
                          {QStringLiteral("2000000"), -1},
                          {QStringLiteral("12zz"), -1},
                          {QStringLiteral("0"), 0}};
    for (const Step& step : steps) {
        const int64_t before = view->CurrentLine();
        bool answered = false;
        // The dialog is modal, so the key press below doesn't return until it is closed. The
        // answer is therefore queued beforehand and runs inside the dialog's own event loop.
        QTimer::singleShot(0, hex, [&] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (dialog != nullptr) {
                QCOMPARE(dialog->windowTitle(), QStringLiteral("Go to offset"));
                dialog->setTextValue(step.typed);
                dialog->accept();
                answered = true;
            }
        });
        QTest::keyClick(view, Qt::Key_G, Qt::ControlModifier);
        // Stays false if no input dialog was active, which would otherwise look the same as a
        // refused offset.
        QVERIFY(answered);
        const int64_t line = step.line < 0 ? before : step.line;
        QCOMPARE(view->CurrentLine(), line);
        QVERIFY(view->FirstVisibleLine() <= line);
        // The target must also be on screen, between the first and the last visible line.
        QVERIFY(line < view->FirstVisibleLine() + view->VisibleLineCount());
    }
}

void HexViewerTest::accessibleTextIsTheVisibleLines() {
    Hexing h;
    HexView* view = Child<HexView>(*h.View(1), "txtHex");
    view->verticalScrollBar()->setValue(100);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view);
    QVERIFY(accessible != nullptr);
    QStringList visible;
    for (int i = 0; i < view->VisibleLineCount(); ++i) {
        visible.append(view->LineText(100 + i));
    }
    // Just the visible lines are offered, joined by line feeds with none at the end, so the text
    // stays short however large the block is.
    QCOMPARE(accessible->text(QAccessible::Value), visible.join(QLatin1Char('\n')));
    QAccessibleTextInterface* text = accessible->textInterface();
    QVERIFY(text != nullptr);
    QCOMPARE(text->characterCount(), visible.join(QLatin1Char('\n')).size());
    QCOMPARE(text->text(0, 8), QStringLiteral("00000640"));
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Block bytes"));
}

QTEST_MAIN(HexViewerTest)
#include "HexViewerTest.moc"
