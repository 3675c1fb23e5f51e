/*
 * Drives the main window through real Qt events: mouse clicks, key presses and zero-delay timers
 * that act while a load or copy is still running. A typical test has a GuiFixture write an archive
 * to disk, opens frmMain on a list of paths, clicks Go, and then compares the list model, the log
 * text, the enabled states and the progress window with exact expected values. Child finds a
 * widget or action by object name, so those names are part of what the tests depend on. Tests that
 * interrupt work queue their timer before starting the work, because starting it does not return
 * until the work has ended.
 */
#include "Child.h"
#include "GuiFixture.h"
#include "ui/windows/Session.h"

#include "operations/LogEntry.h"

#include "ui/geometry/Twips.h"
#include "ui/list/BlockListModel.h"
#include "ui/list/BlockListView.h"
#include "ui/list/Icons.h"
#include "ui/text/TextView.h"
#include "ui/widgets/PercentLabel.h"
#include "ui/widgets/ProgressBar.h"
#include "ui/windows/frmProcess.h"
#include "ui/windows/frmText.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using namespace korvex;
using korvex::ArchiveBuilder;
using korvex::test::Child;
using korvex::test::GuiFixture;
using korvex::test::ModelOf;

namespace {

// Builds eight blocks whose sizes sit on the edges of the size text. 1024 is still shown in bytes,
// while 1025 is the first to turn into kb: 1025 / 1024 = 1.001, shown as "1 kb". 1049 / 1024 =
// 1.024 gives "1.02 kb" and 1536 gives "1.5 kb". README.TXT checks that the extension's case does
// not matter, and the byte E9 checks that a name beyond ASCII reaches the list as é. Tests refer
// to these blocks by row, so changing the order breaks them.
ArchiveBuilder KindsArchive() {
    ArchiveBuilder builder;
    builder.Add("notes.txt", "some text\r\n")
        .Add("README.TXT", std::string(1024, 'r'))
        .Add("level1.ldf", std::string(1025, 'l'))
        .Add("music.aud", std::string(1049, 'a'))
        .Add("hero.spr", std::string(1536, 's'))
        .Add("caf\xE9.pal", std::string(768, 'p'));
    // This block is described by its length instead of a content string. 1048577 is one byte more
    // than 1024 * 1024, the mb counterpart of the 1025-byte block, and is expected as "1 mb".
    ArchiveBuilder::Block video;
    video.name = "intro.smk";
    video.generatedSize = 1048577;
    builder.Add(video);
    // An empty block comes last on purpose: a load ends with its last row selected, so the tests
    // also see a zero-length block of a kind that cannot be viewed become the current one.
    builder.Add("empty.dat", "");
    return builder;
}

} // namespace

// Qt Test runs the private slots as test functions in the order they are declared.
// popupStates_data is not a test itself; by its name suffix Qt finds it and runs popupStates once
// per row it adds. The test functions share no members: each one builds its own GuiFixture, so one
// can be run alone or moved.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void windowLooksAsLaidOut();
    void tabOrderStartsAtGo();
    void goLoadsRowsWithIconsNumbersAndSizes();
    void popupStates_data();
    void popupStates();
    void noPopupForLeftClickOrEmptyList();
    void keyboardOpensThePopupAtTheRow();
    void failedLoadsLogAndDisableTheMenu();
    void aLoadStartsAfreshAfterAnotherAndALeftOverCancel();
    void logKeepsEveryEntryInOrder();
    void aLineOfMegabytesIsCutInTheLog();
    void pathListPopupStaysOnTheScreen();
    void progressWindow();
    void cancelDuringALoad();
    void commandsAreOffWhileALoadRuns();
    void closingDuringALoadCancelsItAndThenCloses();
    void cancelDuringAnExtraction();
    void keyboardAloneExtractsAndViews();
    void hundredThousandBlocksLoadWithTheLastSelected();
    void theLastRowReadIsSelectedAndShownWhenTheLoadEnds();
    void unloadClosesTheOtherWindowsAndErasesTheTables();
};

// Checks the window before any load. Positions and sizes are given in twips, 1440 to the inch, and
// converted by the same Twips helpers for the current screen resolution.
void MainWindowTest::windowLooksAsLaidOut() {
    GuiFixture f;
    frmMain& w = f.OpenWindow({"first.cfs", "second.cfs"});
    QCOMPARE(w.windowTitle(), QStringLiteral("Korvex v1.1 - by Tavrin"));
    QCOMPARE(w.size(), Twips::Size(6495, 4980));
    // Equal minimum and maximum sizes mean the user cannot resize the window, which fits the
    // missing maximize button checked below.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    const Qt::WindowFlags flags = w.windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    // QIcon has no equality operator, so the cache keys are compared; they match when both icons
    // share the same underlying data.
    QCOMPARE(w.windowIcon().cacheKey(), Icons::Program().cacheKey());

    QCOMPARE(Child<QComboBox>(w, "cbbPath")->geometry(), Twips::Rect(75, 75, 5160, 345));
    QCOMPARE(Child<QPushButton>(w, "cmdGo")->geometry(), Twips::Rect(5325, 60, 1095, 375));
    QCOMPARE(Child<BlockListView>(w, "lstFiles")->geometry(), Twips::Rect(60, 495, 6375, 2670));
    QCOMPARE(Child<QPlainTextEdit>(w, "txtLog")->geometry(), Twips::Rect(75, 3240, 6360, 1680));
    // Pixel values are fixed only at 96 dots per inch, where one pixel is 1440 / 96 = 15 twips:
    // 6495 / 15 = 433 and 4980 / 15 = 332. This guards against an error in the Twips helpers
    // themselves, which the checks above would not notice because both sides could be off in the
    // same way.
    if (Twips::Dpi() == 96.0) {
        QCOMPARE(w.size(), QSize(433, 332));
        QCOMPARE(Child<QPushButton>(w, "cmdGo")->geometry(), QRect(355, 4, 73, 25));
    }

    QCOMPARE(Child<QPushButton>(w, "cmdGo")->text(), QStringLiteral("Go"));
    QVERIFY(!Child<QComboBox>(w, "cbbPath")->isEditable());
    QCOMPARE(Child<QComboBox>(w, "cbbPath")->count(), 2);
    QCOMPARE(Child<QComboBox>(w, "cbbPath")->itemText(0), QStringLiteral("first.cfs"));
    QCOMPARE(Child<QComboBox>(w, "cbbPath")->itemText(1), QStringLiteral("second.cfs"));
    // The first path is already chosen, so Go works without touching the list of paths; many tests
    // below rely on this.
    QCOMPARE(Child<QComboBox>(w, "cbbPath")->currentIndex(), 0);
    QVERIFY(
        Child<QComboBox>(w, "cbbPath")->font().families().contains(QStringLiteral("Courier New")));
    QCOMPARE(Child<QComboBox>(w, "cbbPath")->font().pointSizeF(), 9.0);
    QCOMPARE(Child<QPlainTextEdit>(w, "txtLog")->font().pointSizeF(), 9.0);
    QVERIFY(Child<BlockListView>(w, "lstFiles")
                ->font()
                .families()
                .contains(QStringLiteral("MS Sans Serif")));
    QCOMPARE(Child<BlockListView>(w, "lstFiles")->font().pointSizeF(), 8.25);

    QVERIFY(Child<QPlainTextEdit>(w, "txtLog")->isReadOnly());
    QVERIFY(Child<QPlainTextEdit>(w, "txtLog")->toPlainText().isEmpty());
    QCOMPARE(Child<QPlainTextEdit>(w, "txtLog")->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    QHeaderView* header = Child<BlockListView>(w, "lstFiles")->header();
    QCOMPARE(ModelOf(w)->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Filename"));
    QCOMPARE(header->sectionSize(0), Twips::ToPixels(3960));
    QCOMPARE(header->sectionSize(1), Twips::ToPixels(585));
    QCOMPARE(header->sectionSize(2), Twips::ToPixels(1500));
    QVERIFY(header->defaultAlignment() & Qt::AlignLeft);

    QCOMPARE(Child<QAction>(w, "mnuExtract")->text(), QStringLiteral("Extract block to file..."));
    QCOMPARE(Child<QAction>(w, "mnuView")->text(), QStringLiteral("View block as text..."));
    // Nothing is loaded yet, so neither command has a block to act on and both start disabled.
    QVERIFY(!Child<QAction>(w, "mnuExtract")->isEnabled());
    QVERIFY(!Child<QAction>(w, "mnuView")->isEnabled());

    // Centred on the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // One pixel of difference is allowed because the centre of a rectangle with an even width or
    // height is rounded to a whole pixel.
    QVERIFY(qAbs(w.frameGeometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(w.frameGeometry().center().y() - screen.center().y()) <= 1);
}

// Walks the focus once round the window: from Go to the list, the log, the paths and back to Go.
// The last entry proves that the chain is closed and that no other widget takes part in it.
void MainWindowTest::tabOrderStartsAtGo() {
    GuiFixture f;
    frmMain& w = f.OpenWindow({"a.cfs"});
    // QApplication::focusWidget() returns null while no window of the application is active, so
    // the window has to be activated and waited for before the focus can be checked.
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(QApplication::focusWidget(), Child<QPushButton>(w, "cmdGo"));
    const QList<QWidget*> expected = {
        Child<BlockListView>(w, "lstFiles"), Child<QPlainTextEdit>(w, "txtLog"),
        Child<QComboBox>(w, "cbbPath"), Child<QPushButton>(w, "cmdGo")};
    for (QWidget* next : expected) {
        // The key goes to whichever widget has the focus now, as it would for a user, so each step
        // starts where the previous one ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

// Loads the archive of kinds and compares each row in full, then the state the window is left in
// once the load is over.
void MainWindowTest::goLoadsRowsWithIconsNumbersAndSizes() {
    GuiFixture f;
    const std::string path = f.WriteArchive("kinds.cfs", KindsArchive());
    frmMain& w = f.OpenWindow({path});
    f.ClickGo();

    // One expected row. The block number is not stored, because it is always the row plus one;
    // icon is the number the model returns under IconNumberRole.
    struct Expected {
        QString name;
        QString size;
        int icon;
    };
    const QList<Expected> rows = {
        {"notes.txt", "11 bytes", 6}, {"README.TXT", "1024 bytes", 6},
        {"level1.ldf", "1 kb", 6},    {"music.aud", "1.02 kb", 2},
        {"hero.spr", "1.5 kb", 5},    {QStringLiteral("caf\u00E9.pal"), "768 bytes", 3},
        {"intro.smk", "1 mb", 4},     {"empty.dat", "0 bytes", 1}};
    BlockListModel* model = ModelOf(w);
    QCOMPARE(model->rowCount(), rows.size());
    for (int row = 0; row < rows.size(); ++row) {
        QCOMPARE(model->data(model->index(row, 0)).toString(), rows[row].name);
        QCOMPARE(model->data(model->index(row, 1)).toString(), QString::number(row + 1));
        QCOMPARE(model->data(model->index(row, 2)).toString(), rows[row].size);
        // The icon is checked twice: first as a number, then as the picture that is really handed
        // to the view, so a wrong mapping from number to picture also fails.
        QCOMPARE(model->data(model->index(row, 0), BlockListModel::IconNumberRole).toInt(),
                 rows[row].icon);
        const QIcon icon =
            qvariant_cast<QIcon>(model->data(model->index(row, 0), Qt::DecorationRole));
        QCOMPARE(icon.cacheKey(),
                 Icons::Page(static_cast<BlockKind::Icon>(rows[row].icon)).cacheKey());
    }
    const QModelIndexList selected =
        Child<BlockListView>(w, "lstFiles")->selectionModel()->selectedRows();
    // Exactly one row is selected after a load, and it is the last: row 7 of 8.
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().row(), rows.size() - 1);
    QCOMPARE(f.LogText(), QStringLiteral("--- File info loaded ---\n8 blocks\n"));
    // Extract works for any kind of block, but View depends on the selected row. The selection is
    // on empty.dat, which is not a text kind, so View stays off.
    QVERIFY(Child<QAction>(w, "mnuExtract")->isEnabled());
    QVERIFY(!Child<QAction>(w, "mnuView")->isEnabled());
    // The progress window is hidden rather than destroyed when the load ends, so its label can
    // still be read and must have reached the end.
    QVERIFY(!w.Process()->isVisible());
    QCOMPARE(Child<PercentLabel>(*w.Process(), "labProcess")->text(), QStringLiteral("100%"));
    // The focus has moved from Go to the list, so the keyboard can be used on the rows straight
    // away.
    QCOMPARE(w.focusWidget(), Child<BlockListView>(w, "lstFiles"));
    QVERIFY(Child<QPushButton>(w, "cmdGo")->isEnabled());
}

// Rows are indexes into the archive of kinds: 0 to 2 are text kinds, including the upper-case
// extension in row 1, while 3 and 4 are not.
void MainWindowTest::popupStates_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("viewEnabled");
    QTest::newRow("txt") << 0 << true;
    QTest::newRow("TXT") << 1 << true;
    QTest::newRow("ldf") << 2 << true;
    QTest::newRow("aud") << 3 << false;
    QTest::newRow("spr") << 4 << false;
}

// Opens the popup on two rows in turn and checks the second. The first click goes to a row with
// the opposite answer: row 3 (music.aud, View off) before a viewable row, row 0 (notes.txt, View
// on) before the others. A popup that failed to refresh View would then show the wrong state.
void MainWindowTest::popupStates() {
    QFETCH(int, row);
    QFETCH(bool, viewEnabled);
    GuiFixture f;
    const std::string path = f.WriteArchive("kinds.cfs", KindsArchive());
    frmMain& w = f.OpenWindow({path});
    f.ClickGo();
    // A view-enabled row first, so a stale state would show.
    QVERIFY(f.RightClickRow(viewEnabled ? 3 : 0));
    // An open popup would swallow the next click, so it has to be closed before the second row is
    // clicked.
    f.ClosePopup();
    QVERIFY(f.RightClickRow(row));
    // A right click also selects the row under the pointer, so the commands act on the block the
    // user pointed at and not on the one selected before.
    QCOMPARE(Child<BlockListView>(w, "lstFiles")->selectionModel()->selectedRows().first().row(),
             row);
    QCOMPARE(Child<QAction>(w, "mnuView")->isEnabled(), viewEnabled);
    QVERIFY(Child<QAction>(w, "mnuExtract")->isEnabled());
    // It opens at the pointer.
    const QModelIndex index = ModelOf(w)->index(row, 0);
    // visualRect is in viewport coordinates while a menu's position is in screen coordinates,
    // hence the mapping. The centre of the row is where the fixture's click is expected to land.
    const QPoint pointer =
        Child<BlockListView>(w, "lstFiles")
            ->viewport()
            ->mapToGlobal(Child<BlockListView>(w, "lstFiles")->visualRect(index).center());
    QCOMPARE(Child<QMenu>(w, "mnuMain")->pos(), pointer);
    f.ClosePopup();
}

// The popup belongs to the right button and to a list with rows. The first half tries the right
// button and the menu key on an empty list; the second half tries the left and middle buttons on a
// real row.
void MainWindowTest::noPopupForLeftClickOrEmptyList() {
    GuiFixture f;
    const std::string path = f.WriteArchive("kinds.cfs", KindsArchive());
    frmMain& w = f.OpenWindow({path});
    // Empty list: nothing happens.
    const QPoint somewhere(20, 20);
    QTest::mouseClick(Child<BlockListView>(w, "lstFiles")->viewport(), Qt::RightButton,
                      Qt::NoModifier, somewhere);
    QVERIFY(!Child<QMenu>(w, "mnuMain")->isVisible());
    QTest::keyClick(Child<BlockListView>(w, "lstFiles"), Qt::Key_Menu);
    QVERIFY(!Child<QMenu>(w, "mnuMain")->isVisible());
    // Asking for the popup on an empty list is ignored quietly, without an error in the log.
    QVERIFY(f.LogText().isEmpty());

    f.ClickGo();
    const QPoint row =
        Child<BlockListView>(w, "lstFiles")->visualRect(ModelOf(w)->index(0, 0)).center();
    QTest::mouseClick(Child<BlockListView>(w, "lstFiles")->viewport(), Qt::LeftButton,
                      Qt::NoModifier, row);
    // The left click still does its normal work: the selection moves from the last row, where the
    // load left it, to row 0.
    QCOMPARE(Child<BlockListView>(w, "lstFiles")->selectionModel()->selectedRows().first().row(),
             0);
    QVERIFY(!Child<QMenu>(w, "mnuMain")->isVisible());
    QTest::mouseClick(Child<BlockListView>(w, "lstFiles")->viewport(), Qt::MiddleButton,
                      Qt::NoModifier, row);
    QVERIFY(!Child<QMenu>(w, "mnuMain")->isVisible());
}

// With the keyboard there is no pointer position to use, so the popup is placed directly under the
// current row. The menu key and Shift+F10 must behave the same.
void MainWindowTest::keyboardOpensThePopupAtTheRow() {
    GuiFixture f;
    const std::string path = f.WriteArchive("kinds.cfs", KindsArchive());
    frmMain& w = f.OpenWindow({path});
    f.ClickGo();
    Child<BlockListView>(w, "lstFiles")->setCurrentIndex(ModelOf(w)->index(2, 0));
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
        // The key is sent to the list itself, since the list has to turn it into a request for the
        // popup.
        QTest::keyClick(Child<BlockListView>(w, "lstFiles"), key, modifiers);
        QVERIFY(Child<QMenu>(w, "mnuMain")->isVisible());
        QVERIFY(Child<QAction>(w, "mnuView")->isEnabled()); // level1.ldf
        const QRect rowRect =
            Child<BlockListView>(w, "lstFiles")->visualRect(ModelOf(w)->index(2, 0));
        const QPoint rowTop =
            Child<BlockListView>(w, "lstFiles")->viewport()->mapToGlobal(rowRect.topLeft());
        // The popup's top edge is the row's top plus its height: for a row at y 200 that is 17
        // pixels high, the menu opens at y 217 and leaves the row readable.
        QCOMPARE(Child<QMenu>(w, "mnuMain")->pos().y(), rowTop.y() + rowRect.height());
        // The first item is already active, so Return alone runs Extract.
        // keyboardAloneExtractsAndViews depends on this.
        QCOMPARE(Child<QMenu>(w, "mnuMain")->activeAction(), Child<QAction>(w, "mnuExtract"));
        f.ClosePopup();
    }
    // F10 without Shift must not open the popup, which shows that the modifier is really tested.
    QTest::keyClick(Child<BlockListView>(w, "lstFiles"), Qt::Key_F10);
    QVERIFY(!Child<QMenu>(w, "mnuMain")->isVisible());
}

// A good load comes first, so the test can see that a failed one takes away the old rows and
// switches off commands that were on.
void MainWindowTest::failedLoadsLogAndDisableTheMenu() {
    GuiFixture f;
    const std::string good = f.WriteArchive("good.cfs", KindsArchive());
    frmMain& w = f.OpenWindow({good, f.dir.File("missing.cfs")});
    f.ClickGo();
    QVERIFY(Child<QAction>(w, "mnuExtract")->isEnabled());
    Child<QComboBox>(w, "cbbPath")->setCurrentIndex(1);
    f.ClickGo();
    QCOMPARE(f.RowCount(), 0);
    QVERIFY(!Child<QAction>(w, "mnuExtract")->isEnabled());
    QVERIFY(!Child<QAction>(w, "mnuView")->isEnabled());
    // Only the end of the log is compared, because the entry of the earlier good load stays above
    // it.
    QVERIFY(f.LogText().endsWith(
        QStringLiteral("--- Error --------------\nCannot open the archive \"") +
        QString::fromStdString(f.dir.File("missing.cfs")) +
        QStringLiteral("\": No such file or directory.\n")));

    // A second fixture with no paths at all: Go is still enabled, and the empty selection is tried
    // as an empty path, which gives the ordinary error with nothing between the quotes.
    GuiFixture none;
    frmMain& empty = none.OpenWindow({});
    QCOMPARE(Child<QComboBox>(empty, "cbbPath")->count(), 0);
    none.ClickGo();
    QCOMPARE(none.LogText(), QStringLiteral("--- Error --------------\nCannot open the archive "
                                            "\"\": No such file or directory.\n"));
}

// The window empties the list and clears a cancel left from before each
// load: the second archive's rows replace the first's, all of them listed.
void MainWindowTest::aLoadStartsAfreshAfterAnotherAndALeftOverCancel() {
    GuiFixture f;
    const std::string first =
        f.WriteArchive("first.cfs", ArchiveBuilder().Add("a", "1").Add("b", "2").Add("c", "3"));
    const std::string second = f.WriteArchive("second.cfs", ArchiveBuilder().Add("z.txt", "zz"));
    frmMain& w = f.OpenWindow({first, second});
    f.ClickGo();
    QCOMPARE(f.RowCount(), 3);
    // Sets the cancel flag while nothing is running. If the next load did not clear it first, that
    // load would stop at once and log an abort instead of its block count.
    w.CurrentSession().Cancel();
    Child<QComboBox>(w, "cbbPath")->setCurrentIndex(1);
    f.ClickGo();
    QCOMPARE(f.RowCount(), 1);
    QVERIFY(f.LogText().endsWith(QStringLiteral("--- File info loaded ---\n1 blocks\n")));
    // The tables must name the second archive, since later commands read their block from the path
    // recorded there.
    QCOMPARE(w.CurrentSession().Tables().ArchivePath, second);
}

// A path of two megabytes from the settings: the load tries the whole path,
// and the log shows its line shortened to 4000 characters inside the path
// (laying out the whole line took minutes), the reason after it whole.
void MainWindowTest::aLineOfMegabytesIsCutInTheLog() {
    GuiFixture f;
    // 2 << 20 is 2097152 characters, far past what the file system accepts for one name, so
    // opening fails with "File name too long".
    const std::string huge = f.dir.Path() + "/" + std::string(2 << 20, 'x');
    frmMain& w = f.OpenWindow({huge});
    f.ClickGo();
    // The combo box keeps the whole path as item data, so what is opened does not depend on any
    // shortened text.
    QCOMPARE(Child<QComboBox>(w, "cbbPath")->currentData().toByteArray().size(),
             qsizetype(huge.size()));
    const QString log = f.LogText();
    const QStringList lines = log.split(QLatin1Char('\n'));
    // The entry ends with a newline, so splitting gives an empty third piece after the heading and
    // the message.
    QCOMPARE(lines.size(), 3); // the heading, the cut line, the end
    QCOMPARE(lines[0], QStringLiteral("--- Error --------------"));
    QCOMPARE(lines[1].size(), qsizetype(LogEntry::MaxShownLine));
    // Both ends of the message survive the cut: the start shows which folder was tried and the end
    // gives the reason.
    QVERIFY(lines[1].startsWith(QStringLiteral("Cannot open the archive \"") +
                                QString::fromStdString(f.dir.Path())));
    QVERIFY2(lines[1].endsWith(QStringLiteral("xxx\": File name too long.")),
             qPrintable(lines[1].right(60)));
    // A single ellipsis character marks the place of the cut, and it counts towards the maximum
    // length checked above.
    QCOMPARE(lines[1].count(QChar(0x2026)), 1);
}

// The path list's popup with a path far wider than the screen: the popup
// stays on the screen, the path shortened in it (its tooltip is whole).
void MainWindowTest::pathListPopupStaysOnTheScreen() {
    GuiFixture f;
    const std::string wide = f.dir.Path() + "/" + std::string(2 << 20, 'w') + "/game.cfs";
    frmMain& w = f.OpenWindow({f.dir.File("a.cfs"), wide});
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* box = Child<QComboBox>(w, "cbbPath");
    const QRect screen = box->screen()->availableGeometry();
    // Three window positions that push the popup towards different edges: the top left corner, the
    // bottom right with only about a third of the window's width and height on the screen, and
    // half of the width off the left side.
    for (const QPoint& at :
         {screen.topLeft(),
          QPoint(screen.right() - w.width() / 3, screen.bottom() - w.height() / 3),
          QPoint(screen.left() - w.width() / 2, screen.top())}) {
        w.move(at);
        QTest::qWait(50);
        box->showPopup();
        QWidget* popup = box->view()->window();
        QTRY_VERIFY(popup->isVisible());
        // The geometry is read while the popup is visible, and the popup is hidden before the
        // check, so a failure does not leave it open.
        const QRect shown = popup->frameGeometry();
        box->hidePopup();
        QVERIFY2(screen.contains(shown),
                 qPrintable(QStringLiteral("the popup at %1,%2 %3x%4 on a screen of %5x%6")
                                .arg(shown.x())
                                .arg(shown.y())
                                .arg(shown.width())
                                .arg(shown.height())
                                .arg(screen.width())
                                .arg(screen.height())));
    }
    QCOMPARE(box->itemData(1, Qt::ToolTipRole).toString(), QString::fromStdString(wide));
}

// Switches between three archives for twelve rounds, four each: one block, two blocks and a
// missing file. The whole log is compared after each round, so an entry that is lost, repeated or
// out of place shows up in the round where it happens.
void MainWindowTest::logKeepsEveryEntryInOrder() {
    GuiFixture f;
    const std::string a = f.WriteArchive("a.cfs", ArchiveBuilder().Add("one.txt", "1"));
    const std::string b =
        f.WriteArchive("b.cfs", ArchiveBuilder().Add("one.txt", "1").Add("two.txt", "2"));
    frmMain& w = f.OpenWindow({a, b, f.dir.File("none.cfs")});
    QString expected;
    for (int round = 0; round < 12; ++round) {
        Child<QComboBox>(w, "cbbPath")->setCurrentIndex(round % 3);
        f.ClickGo();
        if (round % 3 == 0) {
            expected += "--- File info loaded ---\n1 blocks\n";
        } else if (round % 3 == 1) {
            expected += "--- File info loaded ---\n2 blocks\n";
        } else {
            expected += "--- Error --------------\nCannot open the archive \"" +
                        QString::fromStdString(f.dir.File("none.cfs")) +
                        "\": No such file or directory.\n";
        }
        QCOMPARE(f.LogText(), expected);
        // The cursor stays at the end of the text, so the newest entry is the one in view.
        QVERIFY(Child<QPlainTextEdit>(w, "txtLog")->textCursor().atEnd());
    }
    QScrollBar* bar = Child<QPlainTextEdit>(w, "txtLog")->verticalScrollBar();
    // Without this the next check could pass on a log too short to scroll, where the value and the
    // maximum are both 0.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
}

// Tests the progress window by itself, with no archive and no load: first its layout, then SetBar,
// then how it reacts to closing and cancelling.
void MainWindowTest::progressWindow() {
    GuiFixture f;
    frmMain& w = f.OpenWindow({});
    frmProcess* p = w.Process();
    // Asking again returns the same window, so a pointer to it can be kept.
    QCOMPARE(w.Process(), p);
    QCOMPARE(p->windowTitle(), QStringLiteral("Processing"));
    QCOMPARE(p->size(), Twips::Size(4605, 900));
    QCOMPARE(p->minimumSize(), p->maximumSize());
    const Qt::WindowFlags flags = p->windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool); // no task-bar entry
    QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                       Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint)));
    QCOMPARE(Child<ProgressBar>(*p, "pgbProcess")->geometry(), Twips::Rect(75, 75, 3885, 300));
    QCOMPARE(Child<PercentLabel>(*p, "labProcess")->geometry(), Twips::Rect(4050, 135, 495, 255));
    QCOMPARE(Child<QPushButton>(*p, "cmdCancel")->geometry(), Twips::Rect(1755, 480, 1095, 375));
    QCOMPARE(Child<ProgressBar>(*p, "pgbProcess")->minimum(), 0);
    QCOMPARE(Child<ProgressBar>(*p, "pgbProcess")->maximum(), 100);
    QCOMPARE(Child<PercentLabel>(*p, "labProcess")->text(), QStringLiteral("100%"));
    QVERIFY(Child<PercentLabel>(*p, "labProcess")->alignment() & Qt::AlignHCenter);
    QCOMPARE(Child<QPushButton>(*p, "cmdCancel")->text(), QStringLiteral("Cancel"));

    struct Bar {
        int percent;
        const char* text;
    };
    // The steps go up and down on purpose, and the label's text must follow the bar each time.
    for (const Bar bar : {Bar{0, "0%"}, Bar{7, "7%"}, Bar{100, "100%"}, Bar{41, "41%"}}) {
        p->SetBar(static_cast<uint8_t>(bar.percent));
        QCOMPARE(Child<ProgressBar>(*p, "pgbProcess")->value(), static_cast<float>(bar.percent));
        QCOMPARE(Child<PercentLabel>(*p, "labProcess")->text(), QString::fromLatin1(bar.text));
    }
    // Every percentage, up and down, and the same one twice in a row.
    for (const int percent : {100, 99, 10, 9, 1, 1, 0, 55, 56}) {
        p->SetBar(static_cast<uint8_t>(percent));
        QCOMPARE(Child<ProgressBar>(*p, "pgbProcess")->value(), static_cast<float>(percent));
        QCOMPARE(Child<PercentLabel>(*p, "labProcess")->text(), QString::number(percent) + "%");
    }
    for (int percent = 0; percent <= 100; ++percent) {
        p->SetBar(static_cast<uint8_t>(percent));
        QCOMPARE(Child<PercentLabel>(*p, "labProcess")->text(), QString::number(percent) + "%");
    }
    // Past the maximum the bar refuses the value and the label keeps its text.
    p->SetBar(41);
    // 101 is the first value past the maximum and 255 the largest that fits in the uint8_t
    // parameter. Both are ignored, so bar and label keep showing 41 together.
    p->SetBar(101);
    p->SetBar(255);
    QCOMPARE(Child<ProgressBar>(*p, "pgbProcess")->value(), 41.0F);
    QCOMPARE(Child<PercentLabel>(*p, "labProcess")->text(), QStringLiteral("41%"));

    p->ShowProgress();
    QVERIFY(QTest::qWaitForWindowExposed(p));
    QCOMPARE(p->frameGeometry().center(), w.frameGeometry().center());
    // Cancel has the focus when the window appears, so it can be pressed from the keyboard without
    // moving there first.
    QCOMPARE(QApplication::focusWidget(), Child<QPushButton>(*p, "cmdCancel"));
    // The window manager cannot close it; Cancel only sets the flag.
    p->close();
    QVERIFY(p->isVisible());
    // The flag is cleared before each way of cancelling, so the check after it proves that this
    // click or key set it.
    w.CurrentSession().ClearCancelled();
    QTest::mouseClick(Child<QPushButton>(*p, "cmdCancel"), Qt::LeftButton);
    QTest::mouseClick(Child<QPushButton>(*p, "cmdCancel"), Qt::LeftButton);
    QVERIFY(w.CurrentSession().Cancelled());
    QVERIFY(p->isVisible());
    QCOMPARE(Child<PercentLabel>(*p, "labProcess")->text(), QStringLiteral("41%"));
    w.CurrentSession().ClearCancelled();
    // Escape counts as Cancel. In a plain dialog it would hide the window instead.
    QTest::keyClick(p, Qt::Key_Escape);
    QVERIFY(w.CurrentSession().Cancelled());
    p->hide();
}

namespace {

// Builds count blocks named from block1.spr upwards. The sizes cycle through 0 to 49 bytes, so
// block50 and block100 are empty, which keeps a large archive small on disk. The large counts give
// a load time to process events before it is finished.
ArchiveBuilder ManyBlocks(int count) {
    ArchiveBuilder builder;
    for (int i = 1; i <= count; ++i) {
        builder.Add("block" + std::to_string(i) + ".spr", std::string(i % 50, 'x'));
    }
    return builder;
}

} // namespace

// Cancels a load from inside it. The rows read up to then are kept and can be used, and the last
// of them is selected.
void MainWindowTest::cancelDuringALoad() {
    GuiFixture f;
    const std::string path = f.WriteArchive("many.cfs", ManyBlocks(3000));
    frmMain& w = f.OpenWindow({path});
    bool sawProgress = false;
    // Runs in the load's first event pass.
    QTimer::singleShot(0, &w, [&] {
        sawProgress = w.Process()->isVisible();
        QTest::mouseClick(Child<QPushButton>(*w.Process(), "cmdCancel"), Qt::LeftButton);
    });
    // Returns when the load has ended, so the timer's lambda, which captures local variables by
    // reference, has already run by the next line.
    f.ClickGo();
    QVERIFY(sawProgress);
    QCOMPARE(f.LogText(), QStringLiteral("--- Error --------------\nAction aborted by user.\n"));
    // The load stopped part of the way: at least one row was read, but not all 3000.
    QVERIFY(f.RowCount() >= 1);
    QVERIFY(f.RowCount() < 3000);
    QVERIFY(!w.Process()->isVisible());
    QVERIFY(Child<QAction>(w, "mnuExtract")->isEnabled());
    QCOMPARE(Child<BlockListView>(w, "lstFiles")->selectionModel()->selectedRows().first().row(),
             f.RowCount() - 1);
}

// Tries to start other work from inside a running load. Without the lock a second load or an
// extraction would use the tables while the first load is still filling them.
void MainWindowTest::commandsAreOffWhileALoadRuns() {
    GuiFixture f;
    const std::string path = f.WriteArchive("many.cfs", ManyBlocks(2000));
    frmMain& w = f.OpenWindow({path});
    f.ClickGo(); // a first load, so the popup commands have something to act on
    // An answer is waiting for a save dialog, so an Extract that got through would have gone
    // ahead; dialogsCreated staying at 0 shows that it did not.
    f.prompts.dialogAnswers.push_back(
        {SaveDialog::Outcome::Chosen, QString::fromStdString(f.dir.File("x.spr"))});
    // These start as true, the wrong answer, so the test also fails if the timer never runs.
    bool goEnabled = true;
    bool pathsEnabled = true;
    bool extractEnabled = true;
    bool popupOpened = true;
    QTimer::singleShot(0, &w, [&] {
        goEnabled = Child<QPushButton>(w, "cmdGo")->isEnabled();
        pathsEnabled = Child<QComboBox>(w, "cbbPath")->isEnabled();
        extractEnabled = Child<QAction>(w, "mnuExtract")->isEnabled();
        // A second Go, a popup and the commands themselves do nothing now.
        w.cmdGo_Click();
        w.mnuExtract_Click();
        w.mnuView_Click();
        popupOpened = f.RightClickRow(0);
        // Ends the load early, as the remaining blocks add nothing to the test.
        QTest::mouseClick(Child<QPushButton>(*w.Process(), "cmdCancel"), Qt::LeftButton);
    });
    f.ClickGo();
    QVERIFY(!goEnabled);
    QVERIFY(!pathsEnabled);
    QVERIFY(!extractEnabled);
    QVERIFY(!popupOpened);
    QCOMPARE(f.prompts.dialogsCreated, 0);
    // There is one entry for the first load and one for the cancelled load. The second Go made
    // during the load left no entry of its own.
    QCOMPARE(f.LogText(), QStringLiteral("--- File info loaded ---\n2000 blocks\n--- Error "
                                         "--------------\nAction aborted by user.\n"));
    QVERIFY(Child<QPushButton>(w, "cmdGo")->isEnabled());
    QVERIFY(Child<QComboBox>(w, "cbbPath")->isEnabled());
    QVERIFY(Child<QAction>(w, "mnuExtract")->isEnabled());
}

// A close request in the middle of a load must first stop the load and then close the window,
// since the load is still using the window and its tables.
void MainWindowTest::closingDuringALoadCancelsItAndThenCloses() {
    GuiFixture f;
    const std::string path = f.WriteArchive("many.cfs", ManyBlocks(3000));
    frmMain& w = f.OpenWindow({path});
    const int descriptors = test::OpenDescriptorCount();
    QTimer::singleShot(0, &w, [&] { w.close(); });
    f.ClickGo();
    QVERIFY(!w.isVisible());
    // The same number of open descriptors as before the load means that the archive was closed on
    // this way out as well.
    QCOMPARE(test::OpenDescriptorCount(), descriptors);
    QCOMPARE(f.RowCount(), 0); // the tables are erased
    QCOMPARE(w.CurrentSession().Tables().Count(), 0);
}

// The same interruption during a copy. The block has to be large enough for the copy to process
// events before it is done, or the cancel would come too late.
void MainWindowTest::cancelDuringAnExtraction() {
    GuiFixture f;
    frmMain& w = f.LoadOneLargeBlock();
    const QString output = QString::fromStdString(f.dir.File("out.smk"));
    f.prompts.dialogAnswers.push_back({SaveDialog::Outcome::Chosen, output});
    bool goEnabled = true;
    QTimer::singleShot(0, &w, [&] {
        goEnabled = Child<QPushButton>(w, "cmdGo")->isEnabled();
        QTest::mouseClick(Child<QPushButton>(*w.Process(), "cmdCancel"), Qt::LeftButton);
    });
    QVERIFY(f.RightClickRow(0));
    Child<QAction>(w, "mnuExtract")->trigger();
    // goEnabled was read while the copy ran, so the lock that holds during a load also holds
    // during an extraction.
    QVERIFY(!goEnabled);
    QVERIFY(f.LogText().endsWith(
        QStringLiteral("--- Error --------------\nExtraction was aborted by user.\n")));
    QVERIFY(!QFileInfo::exists(output)); // a cancelled copy leaves no file behind
    QVERIFY(!w.Process()->isVisible());
    QVERIFY(Child<QPushButton>(w, "cmdGo")->isEnabled());
}

// Goes from Go to an extracted file and an open viewer without the mouse, relying on the focus and
// the active menu item being left where the next key needs them.
void MainWindowTest::keyboardAloneExtractsAndViews() {
    GuiFixture f;
    const std::string path = f.WriteArchive("kinds.cfs", KindsArchive());
    frmMain& w = f.OpenWindow({path});
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(QApplication::focusWidget(), Child<QPushButton>(w, "cmdGo"));
    QTest::keyClick(Child<QPushButton>(w, "cmdGo"), Qt::Key_Space); // "Go"
    QCOMPARE(f.RowCount(), 8);
    QTRY_COMPARE(QApplication::focusWidget(), Child<BlockListView>(w, "lstFiles"));
    // The load leaves the last row selected, so Home goes to row 0 and Down to row 1.
    QTest::keyClick(Child<BlockListView>(w, "lstFiles"), Qt::Key_Home);
    QTest::keyClick(Child<BlockListView>(w, "lstFiles"), Qt::Key_Down); // README.TXT
    QCOMPARE(Child<BlockListView>(w, "lstFiles")->selectionModel()->selectedRows().first().row(),
             1);

    // Extract: the menu key, Return on the first item.
    const QString output = QString::fromStdString(f.dir.File("readme-out.txt"));
    f.prompts.dialogAnswers.push_back({SaveDialog::Outcome::Chosen, output});
    QTest::keyClick(Child<BlockListView>(w, "lstFiles"), Qt::Key_Menu);
    QVERIFY(Child<QMenu>(w, "mnuMain")->isVisible());
    QTest::keyClick(Child<QMenu>(w, "mnuMain"), Qt::Key_Return);
    // Waits for the log entry, as the command may finish after the key press has returned.
    QTRY_VERIFY(f.LogText().contains("successfully extracted."));
    QCOMPARE(QFileInfo(output).size(), 1024);

    // View: the menu key, Down to the second item, Return.
    QTest::keyClick(Child<BlockListView>(w, "lstFiles"), Qt::Key_Menu);
    QVERIFY(Child<QMenu>(w, "mnuMain")->isVisible());
    QTest::keyClick(Child<QMenu>(w, "mnuMain"), Qt::Key_Down);
    QTest::keyClick(Child<QMenu>(w, "mnuMain"), Qt::Key_Return);
    QTRY_VERIFY(w.Viewer() != nullptr);
    QCOMPARE(w.Viewer()->windowTitle(), QStringLiteral("Korvex v1.1 - README.TXT"));
    // The viewer must show the whole block: 1024 characters, the same length as the extracted
    // file.
    QCOMPARE(Child<TextView>(*w.Viewer(), "txtText")->Text(), QString(1024, 'r'));
}

// Checks numbering, names and sizes at a scale where reading and showing rows in batches could mix
// them up. Rows at the start, in the middle and at the end are sampled.
void MainWindowTest::hundredThousandBlocksLoadWithTheLastSelected() {
    GuiFixture f;
    ArchiveBuilder builder;
    for (int i = 1; i <= 100000; ++i) {
        // Odd numbers are .txt and even ones .aud. Rows count from 0, so row 0 is b1.txt with 1
        // byte, and row 99999 is b100000.aud with 100000 % 7 = 5 bytes.
        builder.Add("b" + std::to_string(i) + (i % 2 ? ".txt" : ".aud"), std::string(i % 7, 'z'));
    }
    const std::string path = f.WriteArchive("large.cfs", builder);
    frmMain& w = f.OpenWindow({path});
    f.ClickGo();
    QCOMPARE(f.LogText(), QStringLiteral("--- File info loaded ---\n100000 blocks\n"));
    BlockListModel* model = ModelOf(w);
    QCOMPARE(model->rowCount(), 100000);
    for (const int row : {0, 1, 4999, 50000, 99998, 99999}) {
        QCOMPARE(model->data(model->index(row, 1)).toString(), QString::number(row + 1));
        QCOMPARE(model->data(model->index(row, 0)).toString(),
                 QStringLiteral("b%1.%2").arg(row + 1).arg(row % 2 ? "aud" : "txt"));
        QCOMPARE(model->data(model->index(row, 2)).toString(),
                 QStringLiteral("%1 bytes").arg((row + 1) % 7));
    }
    const QModelIndexList selected =
        Child<BlockListView>(w, "lstFiles")->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().row(), 99999);
}

// Checks the selection after three loads in the same window: a cancelled one, a small one and a
// complete large one.
void MainWindowTest::theLastRowReadIsSelectedAndShownWhenTheLoadEnds() {
    GuiFixture f;
    const std::string many = f.WriteArchive("many.cfs", ManyBlocks(300000));
    const std::string kinds = f.WriteArchive("kinds.cfs", KindsArchive());
    frmMain& w = f.OpenWindow({many, kinds});
    BlockListView* list = Child<BlockListView>(w, "lstFiles");
    // The selected row, the current row and the scroll position are separate states in Qt, so each
    // is checked. A failing check returns from the lambda only: the test goes on, but is still
    // marked as failed.
    const auto expectLastSelected = [&](int rows) {
        const QModelIndexList selected = list->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().row(), rows - 1);
        QCOMPARE(list->currentIndex().row(), rows - 1);
        // Scrolled into view.
        QVERIFY(
            list->viewport()->rect().contains(list->visualRect(ModelOf(w)->index(rows - 1, 0))));
    };

    // Cancelled once a first batch of rows has reached the list: the rows
    // read stay, the last of them selected.
    int shownAtCancel = 0;
    // A timer with interval 0 fires in each event pass, so the lambda notices the first pass in
    // which the list has rows. shownAtCancel then stops it from clicking a second time.
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, &w, [&] {
        if (shownAtCancel == 0 && f.RowCount() > 0) {
            shownAtCancel = f.RowCount();
            QTest::mouseClick(Child<QPushButton>(*w.Process(), "cmdCancel"), Qt::LeftButton);
        }
    });
    poll.start();
    f.ClickGo();
    // Stopped here so that it no longer runs during the loads that follow.
    poll.stop();
    QCOMPARE(f.LogText(), QStringLiteral("--- Error --------------\nAction aborted by user.\n"));
    const int read = f.RowCount();
    // More rows may have been read than were shown at the moment of the click, and those must
    // reach the list too, so the final count can be higher than shownAtCancel but not lower.
    QVERIFY2(shownAtCancel > 0 && read >= shownAtCancel && read < 300000,
             qPrintable(QStringLiteral("%1 %2").arg(shownAtCancel).arg(read)));
    expectLastSelected(read);

    // The user moves to the first row; the next load selects its own last row.
    list->setCurrentIndex(ModelOf(w)->index(0, 0));
    Child<QComboBox>(w, "cbbPath")->setCurrentIndex(1);
    f.ClickGo();
    QCOMPARE(f.RowCount(), 8);
    expectLastSelected(8);

    // A whole load of the large archive.
    Child<QComboBox>(w, "cbbPath")->setCurrentIndex(0);
    f.ClickGo();
    QCOMPARE(f.RowCount(), 300000);
    expectLastSelected(300000);
    // With the last row selected the list is scrolled all the way down, not just far enough to
    // show part of that row.
    QCOMPARE(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
}

// Closing the main window ends the whole user interface: the viewer and the progress window are
// destroyed, and no other window stays visible.
void MainWindowTest::unloadClosesTheOtherWindowsAndErasesTheTables() {
    GuiFixture f;
    const std::string path = f.WriteArchive("kinds.cfs", KindsArchive());
    frmMain& w = f.OpenWindow({path});
    f.ClickGo();
    QVERIFY(f.RightClickRow(0));
    Child<QAction>(w, "mnuView")->trigger();
    // A QPointer turns null when its object is destroyed. That is what the checks after the close
    // look at; a plain pointer would be left dangling.
    QPointer<frmText> viewer = w.Viewer();
    QVERIFY(viewer);
    QVERIFY(viewer->isVisible());
    QPointer<frmProcess> progress = w.Process();
    QVERIFY(w.close());
    GuiFixture::Settle();
    QVERIFY(!viewer);
    QVERIFY(!progress);
    // The main window object outlives its closing, as the fixture's reference is still used here,
    // but its tables and list are empty.
    QCOMPARE(w.CurrentSession().Tables().Count(), 0);
    QCOMPARE(f.RowCount(), 0);
    const QWidgetList windows = QApplication::topLevelWidgets();
    QVERIFY(std::none_of(windows.begin(), windows.end(),
                         [](QWidget* widget) { return widget->isVisible(); }));
}

// Supplies main() with a QApplication and runs the class. The moc file is included after it
// because the Q_OBJECT class is defined in a source file rather than a header; without that
// include the class's meta-object code would be missing at link time.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
