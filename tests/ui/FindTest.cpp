/*
 * Drives searching in the block list with real key and mouse events and checks which row ends up
 * current, what the status label says and that the log stays as it was. Finding loads a small
 * archive and offers the list, its selection and the way into the find window, whose children are
 * then fetched by object name. A key press goes through the main or find window to the list's
 * selection model, where the tests read the result. One test calls the placement arithmetic
 * directly, and the last replays a shared table of patterns.
 */
#include "Child.h"
#include "GuiFixture.h"
#include "NameMatchTable.h"

#include "ui/geometry/Placement.h"
#include "ui/list/BlockListView.h"
#include "ui/windows/frmFind.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace korvex;
using korvex::test::Child;
using korvex::test::GuiFixture;
using korvex::test::ModelOf;

namespace {

// A window over a loaded archive of eight blocks, the last row current.
struct Finding {
    // The order matters: the archive must exist before Go can load it, and the list has no rows
    // until then. The log is copied after the load, so later comparisons leave out what loading
    // wrote.
    Finding() {
        ArchiveBuilder builder;
        // Rows follow this order from 0. Ignoring case, *.spr fits rows 1, 4 and 7, and he?o* fits
        // rows 1 and 3. The byte \xE9 is a small e with an acute accent in Windows-1252.
        for (const char* name : {"intro.smk", "hero.SPR", "notes.txt", "HERO.AUD", "map.spr",
                                 "level1.ldf", "caf\xE9.txt", "zz.spr"}) {
            builder.Add(name, "x");
        }
        f.OpenWindow({f.WriteArchive("find.cfs", builder)});
        f.ClickGo();
        logBefore = f.LogText();
        list = Child<BlockListView>(*f.window, "lstFiles");
    }
    int Current() const { return list->currentIndex().row(); }
    QList<int> Selected() const {
        QList<int> rows;
        for (const QModelIndex& index : list->selectionModel()->selectedRows()) {
            rows.append(index.row());
        }
        // selectedRows() promises no order, so the rows are sorted before a test compares them
        // with a list.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Selects the row as well as making it current, across all columns, because selectedRows()
    // leaves out a row that is selected in part.
    void SetCurrent(int row) {
        list->selectionModel()->setCurrentIndex(ModelOf(*f.window)->index(row, 0),
                                                QItemSelectionModel::ClearAndSelect |
                                                    QItemSelectionModel::Rows);
    }
    frmFind* OpenFind() {
        QTest::keyClick(f.window.get(), Qt::Key_F, Qt::ControlModifier);
        return Child<frmFind>(*f.window, "frmFind");
    }

    // Owns the main window; list points into that window and must not be used once f has let it
    // go.
    GuiFixture f;
    BlockListView* list = nullptr;
    QString logBefore;
};

} // namespace

// Each slot builds its own fixture, so none relies on a row, a search text or a log left by
// another.
class FindTest : public QObject {
    Q_OBJECT
private slots:
    void ctrlFOpensTheModelessFindWindow();
    void placedBesideTheOwnerClearOfTheList();
    void returnAndFindNextSelectTheNextMatchGoingRound();
    void f3AndShiftF3RepeatTheLastText();
    void noMatchIsSaidInTheWindowAndNotLogged();
    void escapeClosesIt();
    void offWhileNothingIsListed();
    void typeAheadStillFindsRows();
    void theSharedTableOfPatternsFindsTheSameRows();
};

void FindTest::ctrlFOpensTheModelessFindWindow() {
    Finding t;
    frmFind* find = t.OpenFind();
    QVERIFY(find->isVisible());
    QCOMPARE(find->windowTitle(), QStringLiteral("Find block"));
    QVERIFY(!find->isModal());
    QCOMPARE(Child<QPushButton>(*find, "cmdFindNext")->text(), QStringLiteral("Find next"));
    QVERIFY(Child<QPushButton>(*find, "cmdFindNext")->isEnabled());
    QCOMPARE(Child<QLabel>(*find, "labStatus")->text(), QString());
    // Opened again, the same window.
    find->close();
    // The same pointer is expected back, so closing must hide the window and not delete it; other
    // tests use find after close() on that ground.
    QCOMPARE(t.OpenFind(), find);
    QVERIFY(find->isVisible());
}

// Where the find window goes, frame included: beside the main window where
// the work area has room, else beside the block list, else in the corner
// that covers the least of it; never off the work area.
void FindTest::placedBesideTheOwnerClearOfTheList() {
    const QSize find(320, 80);
    // With 30 pixels taken at the top, the area runs from y 30 to 1024 and from x 0 to 1280.
    const QRect area(0, 30, 1280, 994); // a panel above
    const QRect list(110, 160, 420, 180);
    struct Case {
        const char* what;
        QRect owner;
        QRect clear;
        QRect expected;
    };
    // Worked from a 320 by 80 window: right of the first owner is x 100 + 440 = 540. The third
    // owner ends at x 1280, so the window goes below, at y 100 + 360 = 460, although the left has
    // room too. The fourth also touches the bottom, which leaves x 840 - 320 = 520. In the last
    // case a right-hand corner covers 140 pixels of the list's width instead of 320, and of the
    // two the lower one is expected.
    const Case cases[] = {
        {"right of it", QRect(100, 100, 440, 360), list, QRect(QPoint(540, 100), find)},
        {"right, moved down into the work area", QRect(100, 0, 440, 360), list.translated(0, -100),
         QRect(QPoint(540, 30), find)},
        {"below it at the right edge", QRect(900, 100, 380, 360), QRect(910, 160, 360, 180),
         QRect(QPoint(900, 460), find)},
        {"left of it at the bottom right", QRect(840, 600, 440, 424), QRect(850, 660, 420, 180),
         QRect(QPoint(520, 600), find)},
        {"the whole work area: below the list", area, QRect(0, 100, 1280, 500),
         QRect(QPoint(0, 600), find)},
        {"nowhere clear: the corner over the least of the list", area, QRect(0, 30, 1100, 994),
         QRect(QPoint(960, 944), find)},
    };
    for (const Case& c : cases) {
        const QRect got = Placement::BesideRect(find, c.owner, c.clear, area);
        // The message names the case, since every case fails at this same line.
        QVERIFY2(got == c.expected, qPrintable(QStringLiteral("%1: %2,%3 instead of %4,%5")
                                                   .arg(QLatin1String(c.what))
                                                   .arg(got.x())
                                                   .arg(got.y())
                                                   .arg(c.expected.x())
                                                   .arg(c.expected.y())));
        QVERIFY(area.contains(got));
    }
}

void FindTest::returnAndFindNextSelectTheNextMatchGoingRound() {
    Finding t;
    frmFind* find = t.OpenFind();
    QLineEdit* text = Child<QLineEdit>(*find, "txtFind");
    QCOMPARE(t.Current(), 7); // the load selects the last row
    QTest::keyClicks(text, "*.spr");
    QTest::keyClick(text, Qt::Key_Return);
    // The search starts after the current row, so from row 7 it wraps to the top and meets row 1
    // first.
    QCOMPARE(t.Current(), 1); // round from the last row: hero.SPR, case-blind
    QCOMPARE(t.Selected(), QList<int>{1});
    QTest::mouseClick(Child<QPushButton>(*find, "cmdFindNext"), Qt::LeftButton);
    QCOMPARE(t.Current(), 4);
    QTest::keyClick(text, Qt::Key_Return);
    QCOMPARE(t.Current(), 7);
    QTest::keyClick(text, Qt::Key_Return);
    QCOMPARE(t.Current(), 1);
    // From the row the user picked, and a whole name without a pattern.
    t.SetCurrent(2);
    text->setText(QStringLiteral("hero.aud"));
    QTest::keyClick(text, Qt::Key_Return);
    // Row 1 begins with hero too, but the text holds no wildcard and has to fit the whole name.
    QCOMPARE(t.Current(), 3);
    // A name with a Windows-1252 letter, typed in either case.
    text->setText(QStringLiteral("CAF\u00C9.TXT"));
    QTest::keyClick(text, Qt::Key_Return);
    // The capital typed here is U+00C9 and the stored byte is E9, so ignoring case has to reach
    // beyond ASCII.
    QCOMPARE(t.Current(), 6);
    // The match must also have been scrolled into view; a partly visible row is enough.
    QVERIFY(t.list->visualRect(ModelOf(*t.f.window)->index(6, 0))
                .intersects(t.list->viewport()->rect()));
    QCOMPARE(t.f.LogText(), t.logBefore);
}

void FindTest::f3AndShiftF3RepeatTheLastText() {
    Finding t;
    frmFind* find = t.OpenFind();
    QTest::keyClicks(Child<QLineEdit>(*find, "txtFind"), "he?o*");
    QTest::keyClick(Child<QLineEdit>(*find, "txtFind"), Qt::Key_Return);
    QCOMPARE(t.Current(), 1);
    find->close();
    // The key goes to the list while the find window is closed, so the text has to be remembered
    // outside the act of typing.
    QTest::keyClick(t.list, Qt::Key_F3);
    QCOMPARE(t.Current(), 3);
    QTest::keyClick(t.list, Qt::Key_F3);
    QCOMPARE(t.Current(), 1);
    QTest::keyClick(t.list, Qt::Key_F3, Qt::ShiftModifier);
    // Going backwards from row 1 there is no earlier match, so the search wraps past the top to
    // row 3.
    QCOMPARE(t.Current(), 3);
    QTest::keyClick(t.list, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(t.Current(), 1);
    QVERIFY(!find->isVisible());
}

void FindTest::noMatchIsSaidInTheWindowAndNotLogged() {
    Finding t;
    frmFind* find = t.OpenFind();
    QLineEdit* text = Child<QLineEdit>(*find, "txtFind");
    QLabel* status = Child<QLabel>(*find, "labStatus");
    // Row 2 differs from the row the load selects, so an untouched selection can be told from a
    // reset one.
    t.SetCurrent(2);
    QTest::keyClicks(text, "*.pal");
    QTest::keyClick(text, Qt::Key_Return);
    QCOMPARE(status->text(), QStringLiteral("No block matches"));
    QCOMPARE(t.Current(), 2);
    QCOMPARE(t.Selected(), QList<int>{2});
    // A character outside the code page matches nothing either.
    text->setText(QStringLiteral("\u4E2D*"));
    QTest::keyClick(text, Qt::Key_Return);
    // If the character were dropped or turned into a question mark, the rest of the pattern would
    // fit every row.
    QCOMPARE(status->text(), QStringLiteral("No block matches"));
    // Typing clears the message; a match keeps it away.
    text->clear();
    QTest::keyClicks(text, "map*");
    QCOMPARE(status->text(), QString());
    QTest::keyClick(text, Qt::Key_Return);
    QCOMPARE(status->text(), QString());
    QCOMPARE(t.Current(), 4);
    // F3 without a match opens the window with the message.
    text->setText(QStringLiteral("nothing"));
    // This failed search makes "nothing" the text that F3 repeats below.
    QTest::keyClick(text, Qt::Key_Return);
    find->close();
    QTest::keyClick(t.list, Qt::Key_F3);
    QVERIFY(find->isVisible());
    QCOMPARE(status->text(), QStringLiteral("No block matches"));
    QCOMPARE(t.f.LogText(), t.logBefore);
}

void FindTest::escapeClosesIt() {
    Finding t;
    frmFind* find = t.OpenFind();
    QTest::keyClick(Child<QLineEdit>(*find, "txtFind"), Qt::Key_Escape);
    QVERIFY(!find->isVisible());
    QVERIFY(t.f.window->isVisible());
}

void FindTest::offWhileNothingIsListed() {
    GuiFixture f;
    // No archive of this name is written, so the list is empty before Go and stays empty after it.
    f.OpenWindow({f.dir.File("missing.cfs")});
    QTest::keyClick(f.window.get(), Qt::Key_F, Qt::ControlModifier);
    frmFind* find = Child<frmFind>(*f.window, "frmFind");
    QVERIFY(!Child<QPushButton>(*find, "cmdFindNext")->isEnabled());
    f.ClickGo(); // fails: still nothing listed
    QVERIFY(!Child<QPushButton>(*find, "cmdFindNext")->isEnabled());
}

void FindTest::typeAheadStillFindsRows() {
    Finding t;
    t.SetCurrent(0);
    t.list->setFocus();
    QTest::keyClicks(t.list, "ma");
    // map.spr is the one name that begins with these letters, so plain typing in the list must
    // still reach row 4.
    QCOMPARE(t.Current(), 4);
    QCOMPARE(t.Selected(), QList<int>{4});
}

void FindTest::theSharedTableOfPatternsFindsTheSameRows() {
    // The table's cases without regard to case (the window's Find has no
    // other), each pattern over an archive of its names: typed into the
    // window, Return goes round the rows it finds, in order, from the first.
    for (const korvex::test::NameMatchGroup& group : korvex::test::NameMatchGroups()) {
        if (!group.ignoreCase) {
            continue;
        }
        const QString pattern = QString::fromStdString(group.pattern);
        ArchiveBuilder builder;
        for (const std::string& name : group.names) {
            builder.Add(name, "x");
        }
        // A new window for each group keeps the last search text and current row of one pattern
        // away from the next.
        GuiFixture f;
        f.OpenWindow({f.WriteArchive("names.cfs", builder)});
        f.ClickGo();
        // The table's chosen rows are indexes into names, which holds only if each name became one
        // row.
        QCOMPARE(f.RowCount(), static_cast<int>(group.names.size()));
        BlockListView* list = Child<BlockListView>(*f.window, "lstFiles");
        QTest::keyClick(f.window.get(), Qt::Key_F, Qt::ControlModifier);
        frmFind* find = Child<frmFind>(*f.window, "frmFind");
        QLineEdit* text = Child<QLineEdit>(*find, "txtFind");
        // One key a character; QTest::keyClicks takes ASCII only.
        for (const QChar c : pattern) {
            QTest::sendKeyEvent(QTest::Click, text, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        QCOMPARE(text->text(), pattern);
        const int before = list->currentIndex().row(); // the load selects the last row
        std::vector<int> found;
        // One press more than there are names is enough for a full round: if all of three names
        // match, the presses give 0, 1, 2 and then 0 again. The bound also ends the loop if the
        // rows never come round.
        for (std::size_t press = 0; press <= group.names.size(); ++press) {
            QTest::keyClick(text, Qt::Key_Return);
            const int row = list->currentIndex().row();
            if (Child<QLabel>(*find, "labStatus")->text() == frmFind::NoMatch) {
                // A search without a match must leave the current row where the load put it.
                QCOMPARE(row, before);
                break;
            }
            // Meeting the first found row again means the round is complete; with a single match
            // that is the second press.
            if (!found.empty() && row == found.front()) {
                break;
            }
            found.push_back(row);
        }
        // The order counts as well as the rows. Starting from the last row, the search wraps at
        // once, so the matches come in ascending order.
        if (found != group.chosen) {
            QString shown;
            for (const int row : found) {
                shown += QString::number(row) + QStringLiteral(" ");
            }
            QFAIL(qPrintable(pattern + QStringLiteral(": found rows ") + shown));
        }
    }
}

// Supplies main() and runs the slots. The .moc include after it is needed because a Q_OBJECT class
// is defined in a source file.
QTEST_MAIN(FindTest)
#include "FindTest.moc"
