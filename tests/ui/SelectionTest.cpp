/*
 * Drives the real main window with mouse clicks, keys and popup commands, and checks which rows
 * end up selected, what extraction writes to disk and which controls are enabled. The selection
 * and extraction tests each build a fresh window over a loaded six-block archive, queue the
 * answers for coming dialogs, trigger a command, then read back the selection, the output folder
 * and the new log text. A table test runs the state derivation alone on given inputs, and the last
 * test compares its result with the controls of a live window. Rows count from 0 but blocks from
 * 1, so row 3 is block 4.
 */
#include "Child.h"
#include "GuiFixture.h"

#include "ui/list/BlockListView.h"
#include "ui/windows/CommandStates.h"
#include "ui/windows/frmProcess.h"
#include "ui/windows/frmText.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <set>

using namespace korvex;
using korvex::test::Child;
using korvex::test::GuiFixture;
using korvex::test::ModelOf;
using Outcome = korvex::SaveDialog::Outcome;

namespace {

namespace fs = std::filesystem;

// Takes the names in this folder only, without descending, so a name holding a slash would have to
// show up as a flattened file to be seen. A set makes the comparison independent of directory
// order. The folder must exist, or the iterator throws.
std::set<std::string> Listing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// A window over six loaded blocks (a repeated name and one to make safe),
// with an empty output folder.
struct Selecting {
    // The steps depend on each other: the archive must be on disk before its bytes are read and
    // before the window opens on it, and the list can be looked up only once the window exists.
    Selecting() {
        ArchiveBuilder builder;
        builder.Add("a.txt", "alpha")
            .Add("MUSIC.AUD", std::string(3000, 'm'))
            .Add("c/d.spr", "cd")
            .Add("MUSIC.AUD", "again")
            .Add("e.pal", "pal")
            .Add("f.txt", "eff");
        archive = f.WriteArchive("sel.cfs", builder, &layout);
        bytes = ReadFile(archive).value();
        fs::create_directory(folder);
        f.OpenWindow({archive});
        f.ClickGo();
        list = Child<BlockListView>(*f.window, "lstFiles");
        // Taken last, after the load, so that NewLog leaves out whatever loading wrote.
        logBefore = f.LogText();
    }
    // Scrolls first because visualRect is relative to the viewport: a row out of view would give a
    // point outside it, and the click would miss.
    QPoint Centre(int row) const {
        const QModelIndex index = ModelOf(*f.window)->index(row, 0);
        list->scrollTo(index);
        return list->visualRect(index).center();
    }
    void Click(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Mouse events go to the viewport, the widget that receives them in an item view. Key
        // events are sent to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, Centre(row));
    }
    QList<int> Selected() const {
        QList<int> rows;
        for (const QModelIndex& index : list->selectionModel()->selectedRows()) {
            rows.append(index.row());
        }
        // selectedRows promises no order, so the rows are sorted to compare with a plain ascending
        // list.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Cuts a block's expected content out of the archive file itself. Block numbers start at 1 and
    // the layout's vectors at 0, so block 4 uses entry 3; the end offset is exclusive. Passing 0
    // would index out of range.
    std::string BlockBytes(int block) const {
        const auto start = static_cast<std::size_t>(layout.dataStarts[block - 1]);
        const auto end = static_cast<std::size_t>(layout.dataEnds[block - 1]);
        return bytes.substr(start, end - start);
    }
    // Cuts by length, which relies on the log only growing since the fixture was built.
    QString NewLog() const { return f.LogText().mid(logBefore.size()); }
    QAction* Action(const char* name) const { return Child<QAction>(*f.window, name); }

    // Must stay above folder, whose initializer uses f.dir: members are initialized in the order
    // they are declared.
    GuiFixture f;
    std::string archive;
    ArchiveBuilder::Layout layout;
    std::string bytes;
    std::string folder = f.dir.File("out");
    BlockListView* list = nullptr;
    QString logBefore;
};

} // namespace

// Qt Test runs each private slot as a test, except that derivedStates_data is paired by its name
// with derivedStates and supplies its rows. Renaming one means renaming the other.
class SelectionTest : public QObject {
    Q_OBJECT
private slots:
    void shiftAndCtrlClicksTakeSeveralRows();
    void shiftWithTheMovingKeysAndCtrlA();
    void rightClickKeepsASelectionItFallsIn();
    void singleBlockCommandsActOnTheCurrentRow();
    void extractSelectedWritesTheSelectedBlocksInBlockOrder();
    void extractSelectedAsksAboutExistingFiles();
    void derivedStates_data();
    void derivedStates();
    void everyControlFollowsTheDerivedStates();
};

void SelectionTest::shiftAndCtrlClicksTakeSeveralRows() {
    Selecting s;
    s.Click(1);
    QCOMPARE(s.Selected(), QList<int>{1});
    // Row 1, clicked without a modifier, is the anchor, so Shift takes everything from it to row
    // 3.
    s.Click(3, Qt::ShiftModifier);
    QCOMPARE(s.Selected(), (QList<int>{1, 2, 3}));
    s.Click(5, Qt::ControlModifier);
    QCOMPARE(s.Selected(), (QList<int>{1, 2, 3, 5}));
    // Ctrl toggles a single row: row 5 was added above, and row 2, already selected, is now
    // dropped.
    s.Click(2, Qt::ControlModifier);
    QCOMPARE(s.Selected(), (QList<int>{1, 3, 5}));
    // Rows 1, 3 and 5 are reported as block numbers, one higher each.
    QCOMPARE(s.f.window->SelectedBlocks(), (std::vector<int32_t>{2, 4, 6}));
    // A plain click takes one row again.
    s.Click(4);
    QCOMPARE(s.Selected(), QList<int>{4});
}

void SelectionTest::shiftWithTheMovingKeysAndCtrlA() {
    Selecting s;
    s.Click(2);
    QTest::keyClick(s.list, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(s.list, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(s.Selected(), (QList<int>{2, 3, 4}));
    // The anchor is still row 2 after the two steps down, so going Home turns the range round to
    // rows 0 to 2 and drops rows 3 and 4.
    QTest::keyClick(s.list, Qt::Key_Home, Qt::ShiftModifier);
    QCOMPARE(s.Selected(), (QList<int>{0, 1, 2}));
    // Without Shift the key moves from the current row, which Home left at 0, and selects row 1
    // alone.
    QTest::keyClick(s.list, Qt::Key_Down);
    QCOMPARE(s.Selected(), QList<int>{1});
    QTest::keyClick(s.list, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(s.Selected(), (QList<int>{0, 1, 2, 3, 4, 5}));
    QCOMPARE(s.f.window->StateInputs().selectedRows, 6);
}

void SelectionTest::rightClickKeepsASelectionItFallsIn() {
    Selecting s;
    s.Click(1);
    s.Click(3, Qt::ShiftModifier);
    // Row 2 lies inside the selected rows 1 to 3, so the popup must leave all three selected.
    QVERIFY(s.f.RightClickRow(2));
    QCOMPARE(s.Selected(), (QList<int>{1, 2, 3}));
    QVERIFY(s.Action("mnuExtractSelected")->isEnabled());
    s.f.ClosePopup();
    // Outside the selection, the row clicked is taken alone.
    QVERIFY(s.f.RightClickRow(5));
    QCOMPARE(s.Selected(), QList<int>{5});
    s.f.ClosePopup();
}

void SelectionTest::singleBlockCommandsActOnTheCurrentRow() {
    Selecting s;
    s.Click(5);                    // f.txt
    // The anchor is row 5, but the current row is the one clicked last. Single-block commands go
    // by that one, not by the anchor or the lowest selected row.
    s.Click(3, Qt::ShiftModifier); // rows 3 to 5, current row 3 (MUSIC.AUD)
    QCOMPARE(s.f.window->CurrentRow(), 3);
    QVERIFY(s.f.RightClickRow(3));
    QVERIFY(!s.Action("mnuView")->isEnabled()); // by the current row's name, as before
    s.f.ClosePopup();
    // Queued before the trigger, because the command asks for its target while trigger is still
    // running.
    s.f.prompts.dialogAnswers.push_back(
        {Outcome::Chosen, QString::fromStdString(s.folder + "/one")});
    s.Action("mnuExtract")->trigger();
    QCOMPARE(s.f.prompts.showings.size(), 1u);
    QCOMPARE(s.f.prompts.showings[0].setup.fileName, QStringLiteral("MUSIC.AUD"));
    // The second MUSIC.AUD, block 4, is expected, not the first of that name. The fallback text
    // turns a file that was not written into a failed comparison.
    QCOMPARE(ReadFile(s.folder + "/one").value_or("<missing>"), s.BlockBytes(4));
    // Three rows were selected, yet one file is written.
    QCOMPARE(Listing(s.folder), std::set<std::string>{"one"});

    // The text view of the current row, here f.txt among three.
    s.Click(0);
    // Selects rows 0 to 5 and leaves row 5 current, so the popup and the viewer go by f.txt.
    s.Click(5, Qt::ShiftModifier);
    QVERIFY(s.f.RightClickRow(5));
    QVERIFY(s.Action("mnuView")->isEnabled());
    s.Action("mnuView")->trigger();
    QVERIFY(s.f.window->Viewer() != nullptr);
    QCOMPARE(s.f.window->Viewer()->windowTitle(), QStringLiteral("Korvex v1.1 - f.txt"));
}

void SelectionTest::extractSelectedWritesTheSelectedBlocksInBlockOrder() {
    Selecting s;
    frmMain& w = *s.f.window;
    // Clicked out of order on purpose of the check below: with rows taken as 3, 1, 2, 5, numbering
    // by click order would give block 4 the plain name and block 2 the "(2)".
    s.Click(3);
    s.Click(1, Qt::ControlModifier);
    s.Click(2, Qt::ControlModifier);
    s.Click(5, Qt::ControlModifier);
    s.f.prompts.folderAnswers.push_back(QString::fromStdString(s.folder));
    int shows = 0;
    bool goDuring = true;
    // Fires when events are next processed, which has to happen inside the extraction. The
    // starting values make a timer that never fired fail the checks: shows would stay 0 and
    // goDuring true.
    QTimer::singleShot(0, &w, [&] {
        shows += w.Process()->isVisible() ? 1 : 0;
        goDuring = Child<QPushButton>(w, "cmdGo")->isEnabled();
    });
    // Row 5 is part of the selection, so opening the popup there keeps all four rows.
    QVERIFY(s.f.RightClickRow(5));
    s.Action("mnuExtractSelected")->trigger();

    QCOMPARE(s.f.prompts.folderShowings.size(), 1u);
    QCOMPARE(s.f.prompts.folderShowings[0].title,
             QStringLiteral("Extract selected blocks to folder"));
    QCOMPARE(s.f.prompts.folderShowings[0].startFolder, QString::fromStdString(s.f.dir.Path()));
    // The names as "Extract all" gives them, a repeated one numbered in block order.
    QCOMPARE(Listing(s.folder),
             (std::set<std::string>{"MUSIC.AUD", "c_d.spr", "MUSIC (2).AUD", "f.txt"}));
    // Block 2 comes first and keeps its name; block 4 repeats it and gets the number. The slash in
    // c/d.spr becomes an underscore, so no subfolder is made.
    QCOMPARE(ReadFile(s.folder + "/MUSIC.AUD").value(), s.BlockBytes(2));
    QCOMPARE(ReadFile(s.folder + "/MUSIC (2).AUD").value(), s.BlockBytes(4));
    QCOMPARE(ReadFile(s.folder + "/c_d.spr").value(), s.BlockBytes(3));
    QCOMPARE(ReadFile(s.folder + "/f.txt").value(), s.BlockBytes(6));
    QCOMPARE(s.NewLog(), QStringLiteral("--- Done ---------------\nBlocks extracted to ") +
                             QString::fromStdString(s.folder) +
                             QStringLiteral(": 4 of 4; skipped: 0; failed: 0.\n"));
    QCOMPARE(shows, 1);
    QVERIFY(!goDuring);
    QVERIFY(!w.Process()->isVisible());
    // Extracting leaves the selection as it was.
    QCOMPARE(s.Selected(), (QList<int>{1, 2, 3, 5}));
}

void SelectionTest::extractSelectedAsksAboutExistingFiles() {
    Selecting s;
    // Puts a file in the way of block 1 only, so of the two selected blocks one conflicts and one
    // does not.
    QVERIFY(WriteFile(s.folder + "/a.txt", "old"));
    s.Click(0);
    s.Click(1, Qt::ShiftModifier);
    s.f.prompts.folderAnswers.push_back(QString::fromStdString(s.folder));
    s.f.prompts.choiceAnswers.push_back(1); // skip them
    QVERIFY(s.f.RightClickRow(1));
    s.Action("mnuExtractSelected")->trigger();
    QCOMPARE(s.f.prompts.choices.size(), 1u);
    QCOMPARE(s.f.prompts.choices[0].title, QStringLiteral("Extract selected blocks to folder"));
    QCOMPARE(s.f.prompts.choices[0].text,
             QStringLiteral("1 of the 2 files is already in ") + QString::fromStdString(s.folder) +
                 QStringLiteral(".\r\nReplace it, skip it, or cancel?"));
    // The skipped file keeps its old content while the other block is still written, hence 1 of 2
    // with 1 skipped in the log.
    QCOMPARE(ReadFile(s.folder + "/a.txt").value(), std::string("old"));
    QCOMPARE(ReadFile(s.folder + "/MUSIC.AUD").value(), s.BlockBytes(2));
    QCOMPARE(s.NewLog(), QStringLiteral("--- Done ---------------\nBlocks extracted to ") +
                             QString::fromStdString(s.folder) +
                             QStringLiteral(": 1 of 2; skipped: 1; failed: 0.\n"));
}

using Load = CommandStates::Load;
// Lets the test table store Load values in its QVariant cells. It has to stand at global scope and
// before the first column of that type.
Q_DECLARE_METATYPE(Load)

void SelectionTest::derivedStates_data() {
    // Every input state, and what each command offers in it.
    QTest::addColumn<bool>("busy");
    QTest::addColumn<Load>("load");
    QTest::addColumn<bool>("viewAllowed");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("current");
    QTest::addColumn<int>("selected");
    // go, path, extract, view, all, selected, hex, preview, find, open, find in blocks
    QTest::addColumn<QString>("expected");
    // One case: the inputs in the order of the columns, then eleven characters, a letter for a
    // command on offer and a dash for one that is not.
    struct Row {
        const char* name;
        bool busy;
        Load load;
        bool view;
        int rows;
        bool current;
        int selected;
        const char* expected;
    };
    // Any busy case gives all dashes, whatever the other inputs. "loaded, several rows" equals
    // "loaded, text row", so the number of selected rows beyond one changes nothing. After a
    // failed load with rows listed, hex view, preview and find stay on while the extract commands
    // and find in blocks are off.
    const Row table[] = {
        {"at start", false, Load::None, false, 0, false, 0, "GP-------O-"},
        {"loading, first rows", true, Load::Listed, false, 3, true, 1, "-----------"},
        {"loading, nothing yet", true, Load::Listed, false, 0, false, 0, "-----------"},
        {"loaded, one row", false, Load::Listed, false, 3, true, 1, "GPE-ASHRFOB"},
        {"loaded, text row", false, Load::Listed, true, 3, true, 1, "GPEVASHRFOB"},
        {"loaded, several rows", false, Load::Listed, true, 3, true, 3, "GPEVASHRFOB"},
        {"loaded, nothing selected", false, Load::Listed, false, 3, false, 0, "GPE-A---FOB"},
        {"extracting", true, Load::Listed, true, 3, true, 2, "-----------"},
        {"loaded, no rows", false, Load::Listed, false, 0, false, 0, "GPE------O-"},
        {"failed, rows listed", false, Load::Failed, false, 2, true, 1, "GP----HRFO-"},
        {"failed, text row popped up", false, Load::Failed, true, 2, true, 1, "GP-V--HRFO-"},
        {"failed, nothing listed", false, Load::Failed, false, 0, false, 0, "GP-------O-"},
        {"failed, then loading", true, Load::Listed, false, 0, false, 0, "-----------"},
    };
    for (const Row& row : table) {
        // The values must be streamed in the order the columns were added above.
        QTest::newRow(row.name) << row.busy << row.load << row.view << row.rows << row.current
                                << row.selected << QString::fromLatin1(row.expected);
    }
}

void SelectionTest::derivedStates() {
    QFETCH(bool, busy);
    QFETCH(Load, load);
    QFETCH(bool, viewAllowed);
    QFETCH(int, rows);
    QFETCH(bool, current);
    QFETCH(int, selected);
    QFETCH(QString, expected);
    const CommandStates s =
        CommandStates::Derive({busy, load, viewAllowed, rows, current, selected});
    // Starting from an empty QString makes each + append a character; two plain chars would be
    // added as numbers. With only go, path and open on, the result is "GP-------O-".
    const QString got = QString() + (s.go ? 'G' : '-') + (s.path ? 'P' : '-') +
                        (s.extract ? 'E' : '-') + (s.view ? 'V' : '-') +
                        (s.extractAll ? 'A' : '-') + (s.extractSelected ? 'S' : '-') +
                        (s.viewHex ? 'H' : '-') + (s.preview ? 'R' : '-') + (s.find ? 'F' : '-') +
                        (s.open ? 'O' : '-') + (s.findInBlocks ? 'B' : '-');
    QCOMPARE(got, expected);
}

void SelectionTest::everyControlFollowsTheDerivedStates() {
    // Through the real window, in each state it can reach: the controls are
    // what the derived states say.
    GuiFixture f;
    ArchiveBuilder damaged;
    damaged.Add("one.txt", "1").Add("two.aud", "2");
    ArchiveBuilder::Block broken;
    broken.name = "three.txt";
    broken.data = "3";
    // An offset of 2^30 bytes, about 1 GiB, lies far past the end of this tiny archive, which
    // makes its load fail after two sound blocks.
    broken.offsetOverride = 1 << 30;
    damaged.Add(broken);
    const std::string good =
        f.WriteArchive("good.cfs", ArchiveBuilder().Add("a.txt", "a").Add("b.spr", "b"));
    const std::string partly = f.WriteArchive("partly.cfs", damaged);
    frmMain& w = f.OpenWindow({good, partly});
    QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
    // Derives the expected states from the window's own inputs, so it proves that the controls
    // agree with them, not that the inputs are right. The separate QVERIFY lines pin some controls
    // to fixed answers for that reason. A failure returns from the lambda only: it is recorded and
    // the test goes on.
    const auto check = [&](const char* state) {
        const CommandStates expected = CommandStates::Derive(w.StateInputs());
        const auto on = [&](const char* name) { return Child<QAction>(w, name)->isEnabled(); };
        // Filled by position, so the controls must follow the order of the members in
        // CommandStates. This also covers mnuExtractConverted, which the table's eleven letters
        // leave out.
        const CommandStates shown{Child<QPushButton>(w, "cmdGo")->isEnabled(),
                                  Child<QComboBox>(w, "cbbPath")->isEnabled(),
                                  on("mnuExtract"),
                                  on("mnuView"),
                                  on("mnuExtractAll"),
                                  on("mnuExtractSelected"),
                                  on("mnuViewHex"),
                                  on("mnuPreview"),
                                  Child<QPushButton>(w, "cmdFindNext")->isEnabled(),
                                  on("mnuOpen"),
                                  on("mnuFindInBlocks"),
                                  on("mnuExtractConverted")};
        QVERIFY2(shown == expected, state);
    };
    check("at start");
    QVERIFY(!Child<QAction>(w, "mnuExtractAll")->isEnabled());
    QList<bool> busyChecked;
    // Runs while ClickGo is loading. The list records that it ran once and found Go disabled;
    // without it, a timer that never fired would go unnoticed.
    QTimer::singleShot(0, &w, [&] {
        check("loading");
        busyChecked.append(!Child<QPushButton>(w, "cmdGo")->isEnabled());
    });
    f.ClickGo();
    QCOMPARE(busyChecked, QList<bool>{true});
    check("loaded");
    QVERIFY(Child<QAction>(w, "mnuViewHex")->isEnabled());
    QVERIFY(f.RightClickRow(0));
    check("popup over a text row");
    QVERIFY(Child<QAction>(w, "mnuView")->isEnabled());
    f.ClosePopup();
    // Rows stay listed but none is selected, which must switch off both extracting the selection
    // and the hex view.
    Child<BlockListView>(w, "lstFiles")->clearSelection();
    check("nothing selected");
    QVERIFY(!Child<QAction>(w, "mnuExtractSelected")->isEnabled());
    QVERIFY(!Child<QAction>(w, "mnuViewHex")->isEnabled());
    // Index 1 is the second path given to OpenWindow, the damaged archive.
    Child<QComboBox>(w, "cbbPath")->setCurrentIndex(1);
    f.ClickGo();
    check("failed load");
    QVERIFY(!Child<QAction>(w, "mnuExtract")->isEnabled());
    QVERIFY(!Child<QAction>(w, "mnuExtractAll")->isEnabled());
    QVERIFY(!Child<QAction>(w, "mnuExtractSelected")->isEnabled());
    // Hex view stays available after the failed load, while the three extract commands checked
    // above are off.
    QVERIFY(Child<QAction>(w, "mnuViewHex")->isEnabled());
}

// Supplies main with an application object. The include after it is needed because a class with
// Q_OBJECT is defined in this .cpp rather than in a header.
QTEST_MAIN(SelectionTest)
#include "SelectionTest.moc"
