/*
 * Drives the block search through real widgets: key presses, button states, result rows and status
 * text. A test builds a small archive in memory, hands it to Searching, which writes it, loads it
 * in a main window and opens the search window by its shortcut. The search runs while the event
 * loop turns, so a test starts it, waits until it is no longer running, and then reads the model
 * and the status. Opening a result leads on to the main window's hex or text viewer, whose
 * selection is compared with offsets worked out from the test data.
 */
#include "Child.h"
#include "GuiFixture.h"

#include "ui/hex/HexView.h"
#include "ui/list/SearchResultModel.h"
#include "ui/text/TextView.h"
#include "ui/windows/frmFindInBlocks.h"
#include "ui/windows/frmHex.h"
#include "ui/windows/frmText.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace korvex;
using korvex::test::Child;
using korvex::test::GuiFixture;

namespace {

// A main window over a loaded archive, and its "Find in blocks" window.
struct Searching {
    // The order matters: the archive must be on disk before the window opens on it, and loaded
    // before Ctrl+Shift+F is pressed. The window is then looked up by object name, so the pointer
    // stays null if the shortcut opened nothing; opensFromTheKeyAndThePopup checks for that.
    explicit Searching(const ArchiveBuilder& builder) {
        archive = f.WriteArchive("find.cfs", builder, &layout);
        f.OpenWindow({archive});
        f.ClickGo();
        QTest::keyClick(f.window.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        window = f.window->findChild<frmFindInBlocks*>(QStringLiteral("frmFindInBlocks"));
    }
    // Types the pattern and presses Return in it.
    void Find(const QString& pattern) {
        window->txtPattern->setText(pattern);
        QTest::keyClick(window->txtPattern, Qt::Key_Return);
    }
    // Returns true at once when no search is running, so a refused pattern also counts as
    // finished. Callers therefore check the status or the row count afterwards.
    bool WaitFinished(int milliseconds = 60000) const {
        QElapsedTimer clock;
        clock.start();
        while (window->Searching() && clock.elapsed() < milliseconds) {
            // Waiting here turns the event loop, which lets the window take in results and lets a
            // test's own timers fire.
            QTest::qWait(5);
        }
        // The state is asked again instead of judging by the clock, so a search that ends during
        // the last wait still succeeds.
        return !window->Searching();
    }
    int Rows() const { return window->Results()->rowCount(); }
    QString Shown(int row, int column) const {
        return window->Results()->index(row, column).data().toString();
    }

    GuiFixture f;
    std::string archive;
    ArchiveBuilder::Layout layout;
    // Found below the main window in f, which owns it through Qt's parent link; don't delete it or
    // use it after f is gone.
    frmFindInBlocks* window = nullptr;
};

} // namespace

class FindInBlocksTest : public QObject {
    Q_OBJECT
private slots:
    void opensFromTheKeyAndThePopup();
    void aLargeNumberOfMatchesKeepsTheWindowResponsive();
    // Qt Test pairs this with the slot of the same name without "_data" and runs that slot once
    // for each row added here.
    void outcomesSayHowTheSearchWent_data();
    void outcomesSayHowTheSearchWent();
    void cancelMidSearchSaysCancelled();
    void aDamagedBlockIsSaidAndTheOthersSearched();
    void returnOpensTheHexViewAtTheMatch();
    void aTextBlockOpensInTheTextViewAtTheMatch();
    void aRefusedPatternSaysWhy();
};

void FindInBlocksTest::opensFromTheKeyAndThePopup() {
    Searching s(ArchiveBuilder().Add("a.txt", "abc").Add("b.spr", "xyz"));
    QVERIFY(s.window != nullptr);
    QVERIFY(s.window->isVisible());
    QCOMPARE(s.window->windowTitle(), QStringLiteral("Find in blocks"));
    // Where the platform gives no widget the focus, focusWidget() is null and the check passes;
    // otherwise the pattern field must have it.
    QVERIFY(s.window->txtPattern->hasFocus() || !QApplication::focusWidget());
    QCOMPARE(s.window->cbbEncoding->currentText(), QStringLiteral("All"));
    QVERIFY(s.window->cmdFind->isEnabled());
    // A dialog for screen readers, as "Find block" is.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(s.window);
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->role(), QAccessible::Dialog);
    // Closing must hide the window without deleting it: the same pointer has to be visible again
    // after the menu action below.
    s.window->close();
    // In the popup, right below "Preview block...".
    QVERIFY(s.f.RightClickRow(0));
    auto* menu = Child<QMenu>(*s.f.window, "mnuMain");
    const QList<QAction*> actions = menu->actions();
    // Separators are actions too, so looking at hex + 1 also fails if one is put between the two
    // entries.
    const auto hex = actions.indexOf(Child<QAction>(*s.f.window, "mnuPreview"));
    QCOMPARE(actions.value(hex + 1)->objectName(), QStringLiteral("mnuFindInBlocks"));
    QCOMPARE(actions.value(hex + 1)->text(), QStringLiteral("Find in blocks..."));
    actions.value(hex + 1)->trigger();
    QVERIFY(s.window->isVisible());
}

void FindInBlocksTest::aLargeNumberOfMatchesKeepsTheWindowResponsive() {
    // 200,000 matches in one block, 50,000 in another: they join the list
    // while the search runs, and the window's event loop never stalls.
    ArchiveBuilder builder;
    builder.Add("many.spr", std::string(200000, 'q'));
    builder.Add("none.aud", std::string(1000, 'z'));
    // The capital Q at the end must not match, because matching case is on; if it did, the total
    // would be 250,001.
    builder.Add("more.spr", std::string(50000, 'q') + "Q");
    Searching s(builder);
    s.window->chkMatchCase->setChecked(true);
    QElapsedTimer clock;
    qint64 longestGap = 0;
    qint64 last = 0;
    int partly = 0; // the first rows seen in the list while the search ran
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // A stalled event loop delivers the tick late, so the largest distance between two ticks
        // measures the worst stall. Ticks at 5, 10 and 320 ms give 310.
        longestGap = std::max(longestGap, clock.elapsed() - last);
        last = clock.elapsed();
        // Keeps the first row count above zero seen during the search. If the search ended before
        // a tick saw any rows, partly would stay 0 and the test would fail, so the data must stay
        // large enough to span several ticks.
        if (s.window->Searching() && partly == 0) {
            partly = s.Rows();
        }
    });
    // The clock has to run before the first tick, since the handler reads its elapsed time.
    clock.start();
    tick.start();
    s.Find(QStringLiteral("q"));
    QVERIFY(s.WaitFinished());
    tick.stop();
    QCOMPARE(s.Rows(), 250000);
    // They joined the list in batches (at most 50,000 a batch), the first
    // ones while the search ran.
    QVERIFY2(partly > 0 && partly < 250000, qPrintable(QString::number(partly)));
    QCOMPARE(s.window->Status(), QStringLiteral("250,000 matches in 2 blocks."));
    QCOMPARE(s.window->Problem(), QString());
    // In block and offset order, each row its block's name and number.
    QCOMPARE(s.Shown(0, SearchResultModel::NameColumn), QStringLiteral("many.spr"));
    QCOMPARE(s.Shown(0, SearchResultModel::BlockColumn), QStringLiteral("1"));
    // The last match of the first block: offset 199,999 is 0x30d3f. Row 200,000 then begins the
    // next block with matches, as "none.aud" adds no rows.
    QCOMPARE(s.Shown(199999, SearchResultModel::OffsetColumn), QStringLiteral("0x00030d3f"));
    QCOMPARE(s.Shown(200000, SearchResultModel::NameColumn), QStringLiteral("more.spr"));
    // Offsets count from the start of the block: 249,999 - 200,000 = 49,999, the last small q
    // before the capital.
    QCOMPARE(s.window->Results()->At(249999).Offset, 49999);
    qInfo("longest gap between 5 ms ticks during the search: %lld ms", longestGap);
    QVERIFY2(longestGap < 500, qPrintable(QString::number(longestGap)));
    // The list scrolls to its end at once.
    QElapsedTimer scroll;
    scroll.start();
    s.window->lstResults->setFocus();
    QTest::keyClick(s.window->lstResults, Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    QCOMPARE(s.window->lstResults->currentIndex().row(), 249999);
    QVERIFY(scroll.elapsed() < 1000);
}

void FindInBlocksTest::outcomesSayHowTheSearchWent_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<int>("encoding"); // the combo's index
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("rows");
    // Block 1 "one.txt": "Hello hello"; 2 "two.spr": "HELLO" in UTF-16LE.
    QTest::newRow("any case, all encodings")
        << "hello" << false << false << 4 << "3 matches in 2 blocks." << 3;
    // Only the second word of "Hello hello" fits; the first has a capital H and the UTF-16 block
    // is in capitals.
    QTest::newRow("match case") << "hello" << false << true << 4 << "1 match in 1 block." << 1;
    QTest::newRow("UTF-8 only") << "hello" << false << false << 1 << "2 matches in 1 block." << 2;
    QTest::newRow("UTF-16LE only") << "HELLO" << false << true << 2 << "1 match in 1 block." << 1;
    // The bytes H, 0, E occur just at the start of the UTF-16 block; the plain text has no zero
    // byte.
    QTest::newRow("hex bytes") << "48 00 45" << true << false << 4 << "1 match in 1 block." << 1;
    QTest::newRow("absent") << "goodbye" << false << false << 4 << "No match." << 0;
}

void FindInBlocksTest::outcomesSayHowTheSearchWent() {
    QFETCH(QString, pattern);
    QFETCH(bool, hex);
    QFETCH(bool, matchCase);
    QFETCH(int, encoding);
    QFETCH(QString, status);
    QFETCH(int, rows);
    // The length is given because the text holds zero bytes; without it the string would end after
    // "H".
    const std::string utf16("H\0E\0L\0L\0O\0", 10);
    Searching s(ArchiveBuilder().Add("one.txt", "Hello hello").Add("two.spr", utf16));
    (hex ? s.window->optHex : s.window->optText)->setChecked(true);
    s.window->chkMatchCase->setChecked(matchCase);
    s.window->cbbEncoding->setCurrentIndex(encoding);
    s.Find(pattern);
    QVERIFY(s.WaitFinished());
    QCOMPARE(s.window->Status(), status);
    QCOMPARE(s.Rows(), rows);
    QVERIFY(s.window->cmdFind->isEnabled());
    QVERIFY(!s.window->cmdStop->isEnabled());
}

void FindInBlocksTest::cancelMidSearchSaysCancelled() {
    // Many blocks; the search is stopped as it starts.
    ArchiveBuilder builder;
    // One match per block, about 80 MB in total, so that the search is still under way when it is
    // stopped.
    for (int i = 0; i < 400; ++i) {
        builder.Add("block" + std::to_string(i) + ".spr", std::string(200000, 'a') + "needle");
    }
    Searching s(builder);
    s.window->txtPattern->setText(QStringLiteral("needle"));
    QVERIFY(s.window->StartSearch());
    QVERIFY(s.window->cmdStop->isEnabled());
    QTest::keyClick(s.window->cmdStop, Qt::Key_Space);
    // Checked without waiting: the stop must have taken effect by the time the key press returns.
    QVERIFY(!s.window->Searching());
    const QString status = s.window->Status();
    QVERIFY2(status.startsWith(QStringLiteral("Search cancelled: ")), qPrintable(status));
    QVERIFY2(status.endsWith(QStringLiteral(" of 400 blocks searched.")), qPrintable(status));
    const int rows = s.Rows();
    QVERIFY(rows < 400);
    // Nothing joins the list after the stop.
    QTest::qWait(300);
    // The wait lets events still queued from the stopped search arrive; none may change the rows
    // or the status.
    QCOMPARE(s.Rows(), rows);
    QCOMPARE(s.window->Status(), status);
    // A new search runs to its end.
    QVERIFY(s.window->cmdFind->isEnabled());
    s.Find(QStringLiteral("needle"));
    QVERIFY(s.WaitFinished());
    // Exactly 400 shows that matches from the cancelled run are not counted again.
    QCOMPARE(s.window->Status(), QStringLiteral("400 matches in 400 blocks."));
}

void FindInBlocksTest::aDamagedBlockIsSaidAndTheOthersSearched() {
    ArchiveBuilder builder;
    builder.Add("one.spr", "find me");
    builder.Add("two.spr", "find me");
    ArchiveBuilder::Block broken;
    broken.name = "three.spr";
    broken.data = "find me";
    // An end of 1,073,741,824, far beyond these few bytes, is what makes the third block
    // unreadable. Its data contains the pattern, so a count of 3 below would mean it had been
    // searched after all.
    broken.endOverride = 1 << 30;
    builder.Add(broken);
    builder.Add("four.spr", "nothing");
    Searching s(builder);
    s.Find(QStringLiteral("find"));
    QVERIFY(s.WaitFinished());
    QCOMPARE(s.window->Status(), QStringLiteral("2 matches in 2 blocks."));
    const QString problem = s.window->Problem();
    QVERIFY2(problem.startsWith(QStringLiteral("Block 3: ")), qPrintable(problem));
    QVERIFY2(problem.endsWith(QStringLiteral(" (the other blocks were searched)")),
             qPrintable(problem));
    QVERIFY(s.window->labProblem->isVisible());
    // Finding nothing elsewhere is never only "No match.".
    s.Find(QStringLiteral("absent"));
    QVERIFY(s.WaitFinished());
    QCOMPARE(s.window->Status(), QStringLiteral("No match."));
    // The second search must report the damage anew, in the same words, beside its own "No
    // match.".
    QCOMPARE(s.window->Problem(), problem);
}

void FindInBlocksTest::returnOpensTheHexViewAtTheMatch() {
    ArchiveBuilder builder;
    builder.Add("first.spr", "no");
    std::string data(100000, '.');
    data.replace(70000, 6, "MARKER");
    data.replace(70030, 6, "MARKER");
    builder.Add("second.smk", data);
    Searching s(builder);
    s.window->chkMatchCase->setChecked(true);
    s.Find(QStringLiteral("MARKER"));
    QVERIFY(s.WaitFinished());
    QCOMPARE(s.Rows(), 2);
    QTreeView* list = s.window->lstResults;
    list->setFocus();
    list->setCurrentIndex(s.window->Results()->index(1, 0));
    QTest::keyClick(list, Qt::Key_Return);
    frmHex* hex = s.f.window->HexViewer();
    QVERIFY(hex != nullptr);
    QVERIFY(hex->isVisible());
    QVERIFY(hex->windowTitle().endsWith(QStringLiteral("second.smk (hex)")));
    // 70030 to 70035: lines 4376 and 4377, the first current, in sight.
    QVERIFY(hex->txtHex->HasSelection());
    QCOMPARE(hex->txtHex->SelectionFirst(), 70030 / 16);
    QCOMPARE(hex->txtHex->SelectionLast(), 70035 / 16);
    QCOMPARE(hex->txtHex->CurrentLine(), 70030 / 16);
    const int64_t top = hex->txtHex->FirstVisibleLine();
    QVERIFY(top <= 70030 / 16 && 70035 / 16 < top + hex->txtHex->VisibleLineCount());
    // A double click opens the other one.
    const QRect first = list->visualRect(s.window->Results()->index(0, 0));
    // Counting the signal proves that the two mouse calls made up exactly one double click.
    int clicks = 0;
    QObject::connect(list, &QTreeView::doubleClicked, [&] { ++clicks; });
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first.center());
    QCOMPARE(clicks, 1);
    // The earlier pointer is read again, so the second result must open in the same hex window.
    QCOMPARE(hex->txtHex->SelectionFirst(), 70000 / 16);
}

void FindInBlocksTest::aTextBlockOpensInTheTextViewAtTheMatch() {
    std::string text;
    // The 500 lines push the match far below the first screen, so the view has to scroll to show
    // it.
    for (int line = 0; line < 500; ++line) {
        text += "line " + std::to_string(line) + "\r\n";
    }
    text += "the word is here\r\n";
    Searching s(ArchiveBuilder().Add("notes.txt", text).Add("level.ldf", "a word"));
    s.Find(QStringLiteral("word"));
    QVERIFY(s.WaitFinished());
    QCOMPARE(s.Rows(), 2);
    s.window->lstResults->setFocus();
    s.window->lstResults->setCurrentIndex(s.window->Results()->index(0, 0));
    QTest::keyClick(s.window->lstResults, Qt::Key_Return);
    frmText* viewer = s.f.window->Viewer();
    QVERIFY(viewer != nullptr);
    TextView* view = viewer->txtText;
    // The text is ASCII, so byte and character offsets agree. The lines before take 80 + 810 +
    // 4000 = 4890 characters and "the " four more, giving 4894; the selection ends at 4898, just
    // past the word.
    const auto at = static_cast<uint32_t>(text.find("word"));
    QCOMPARE(view->SelectionStart(), at);
    QCOMPARE(view->SelectionEnd(), at + 4);
    QCOMPARE(view->SelectedText(), QStringLiteral("word"));
    const int line = view->Lines().LineOf(at);
    QVERIFY(view->FirstVisibleLine() <= line &&
            line < view->FirstVisibleLine() + view->VisibleLineCount());
    // The ldf block too.
    s.window->lstResults->setCurrentIndex(s.window->Results()->index(1, 0));
    // Enter on the keypad is a different key from Return and must open the result as well.
    QTest::keyClick(s.window->lstResults, Qt::Key_Enter);
    QCOMPARE(s.f.window->Viewer()->txtText->SelectionStart(), 2u);
}

void FindInBlocksTest::aRefusedPatternSaysWhy() {
    Searching s(ArchiveBuilder().Add("a.spr", "abc"));
    s.window->optHex->setChecked(true);
    s.Find(QStringLiteral("4g"));
    // Refusal happens during the key press, so no wait is needed: "g" is not a hex digit, and no
    // search may start.
    QVERIFY(!s.window->Searching());
    QVERIFY(!s.window->Status().isEmpty());
    QCOMPARE(s.Rows(), 0);
    s.window->optText->setChecked(true);
    // An empty pattern is refused in text mode too.
    s.Find(QString());
    QVERIFY(!s.window->Searching());
    QVERIFY(!s.window->Status().isEmpty());
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(FindInBlocksTest)
#include "FindInBlocksTest.moc"
