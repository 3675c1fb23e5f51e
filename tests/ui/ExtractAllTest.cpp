/*
 * Runs the command that extracts all blocks of the loaded archive into a folder, through a main
 * window whose dialogs are answered by a script. A test first queues its answers in the fixture's
 * prompts, then triggers the menu item, which returns when the batch has ended, and at last
 * compares the log, the prompts and the files with what it expects. What has to be seen or clicked
 * during the batch is put on a zero timer beforehand, since the batch handles events while it
 * runs. A folder dialog without an answer counts as cancelled.
 */
#include "Child.h"
#include "GuiFixture.h"
#include "Recipes.h"

#include "TmpfsMount.h"

#include "ui/commands/ExtractAllCommand.h"
#include "ui/list/BlockListView.h"
#include "ui/windows/frmProcess.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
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

namespace {

namespace fs = std::filesystem;

const QString AllTitle = QStringLiteral("Extract all blocks to folder");

std::set<std::string> Listing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The marker keeps a missing file apart from an empty one, which reads as an empty string;
// cancelDuringTheBatch relies on this for first.txt.
std::string Bytes(const std::string& path) {
    return ReadFile(path).value_or("<missing>");
}

// Counts how often a window is shown.
class ShowCounter : public QObject {
public:
    int shows = 0;

protected:
    // Returning false lets the event go on to the window, so counting does not change what is
    // shown.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            ++shows;
        }
        return false;
    }
};

// A window over an archive of four blocks with a name to make safe and a
// repeated one, loaded, with an empty output folder.
struct Loaded {
    // The output folder is made before the load and stays empty. The log is read last, so
    // logBefore includes the load's own entry and NewLog gives only what comes after it.
    Loaded() {
        ArchiveBuilder builder;
        builder.Add("notes.txt", "some text\r\n")
            .Add("../up.spr", std::string(3000, 's'))
            .Add("MUSIC.AUD", std::string(5000, 'a'))
            .Add("MUSIC.AUD", std::string(700, 'b'));
        archive = f.WriteArchive("game.cfs", builder, &layout);
        bytes = ReadFile(archive).value();
        fs::create_directory(folder);
        f.OpenWindow({archive});
        f.ClickGo();
        logBefore = f.LogText();
    }
    std::string BlockBytes(int block) const {
        const auto start = static_cast<std::size_t>(layout.dataStarts[block - 1]);
        const auto end = static_cast<std::size_t>(layout.dataEnds[block - 1]);
        return bytes.substr(start, end - start);
    }
    // What the command added to the log.
    QString NewLog() const { return f.LogText().mid(logBefore.size()); }
    // The action is triggered directly instead of by a click in the menu. The call comes back
    // after the command is done, so the callers can check the files on the next line.
    void TriggerFromPopup() {
        QVERIFY(f.RightClickRow(0));
        Child<QAction>(*f.window, "mnuExtractAll")->trigger();
    }
    std::string File(const std::string& name) const { return folder + "/" + name; }

    // f comes first because folder gets its value from f.dir, and members are initialised in the
    // order of their declaration.
    GuiFixture f;
    std::string archive;
    std::string folder = f.dir.File("out");
    ArchiveBuilder::Layout layout;
    std::string bytes;
    QString logBefore;
};

} // namespace

// Qt Test runs the private slots in this order. A slot ending in _data is not a test: it fills the
// table for the slot of the same name, which then runs once per row.
class ExtractAllTest : public QObject {
    Q_OBJECT
private slots:
    void popupHasTheNewItemsBelowTheTwoOldOnes();
    void enabledWheneverALoadListedRows();
    void keyboardPopupStillStartsAtTheFirstCommand();
    void extractsEveryBlockOnOneProgressWindowWithOneEntry();
    void existingFiles_data();
    void existingFiles();
    void questionCountsOneFileInTheSingular_data();
    void questionCountsOneFileInTheSingular();
    void cancellingTheFolderDialogDoesNothing();
    void cancelDuringTheBatch();
    void aFailedBlockGivesAnErrorEntryAndTheOthersAreWritten();
    void filesThatWillNotFitAreRefusedBeforeAnyIsWritten();
};

void ExtractAllTest::popupHasTheNewItemsBelowTheTwoOldOnes() {
    Loaded l;
    QVERIFY(l.f.RightClickRow(0));
    const QList<QAction*> actions = Child<QMenu>(*l.f.window, "mnuMain")->actions();
    // Eight commands and one separator make nine. The entries are compared by address, so the menu
    // must hold the window's own actions and not copies with the same text.
    QCOMPARE(actions.size(), 9);
    QCOMPARE(actions[0], Child<QAction>(*l.f.window, "mnuExtract"));
    QCOMPARE(actions[0]->text(), QStringLiteral("Extract block to file..."));
    QCOMPARE(actions[1], Child<QAction>(*l.f.window, "mnuExtractConverted"));
    QCOMPARE(actions[2], Child<QAction>(*l.f.window, "mnuView"));
    QCOMPARE(actions[2]->text(), QStringLiteral("View block as text..."));
    QVERIFY(actions[3]->isSeparator());
    QCOMPARE(actions[4], Child<QAction>(*l.f.window, "mnuExtractAll"));
    QCOMPARE(actions[4]->text(), QStringLiteral("Extract all blocks to folder..."));
    QCOMPARE(actions[5], Child<QAction>(*l.f.window, "mnuExtractSelected"));
    QCOMPARE(actions[5]->text(), QStringLiteral("Extract selected blocks to folder..."));
    QCOMPARE(actions[6], Child<QAction>(*l.f.window, "mnuViewHex"));
    QCOMPARE(actions[6]->text(), QStringLiteral("View block as hex..."));
    QCOMPARE(actions[7], Child<QAction>(*l.f.window, "mnuPreview"));
    QCOMPARE(actions[7]->text(), QStringLiteral("Preview block..."));
    QVERIFY(actions[7]->isEnabled());
    QCOMPARE(actions[8], Child<QAction>(*l.f.window, "mnuFindInBlocks"));
    QCOMPARE(actions[8]->text(), QStringLiteral("Find in blocks..."));
    // The old items keep their rules: extract on, view by the row's name.
    QVERIFY(actions[0]->isEnabled());
    QVERIFY(actions[2]->isEnabled()); // notes.txt
    QVERIFY(actions[4]->isEnabled());
    l.f.ClosePopup();
    QVERIFY(l.f.RightClickRow(2)); // MUSIC.AUD
    QVERIFY(actions[0]->isEnabled());
    // Only the view item changes with the row: a .AUD name turns it off, while both extract items
    // stay on.
    QVERIFY(!actions[2]->isEnabled());
    QVERIFY(actions[4]->isEnabled());
    l.f.ClosePopup();
}

// Loads three archives in turn: a good one, one whose third block cannot be read, and one that
// does not exist. The item follows the success of the load and not the number of rows, since the
// second archive lists two rows and still leaves it off.
void ExtractAllTest::enabledWheneverALoadListedRows() {
    GuiFixture f;
    ArchiveBuilder damaged;
    damaged.Add("one.txt", "1").Add("two.txt", "2");
    ArchiveBuilder::Block broken;
    broken.name = "three.txt";
    broken.data = "3";
    broken.offsetOverride = 1 << 30; // its block header lies outside the file
    damaged.Add(broken);
    const std::string good = f.WriteArchive("good.cfs", ArchiveBuilder().Add("a.txt", "a"));
    const std::string partly = f.WriteArchive("partly.cfs", damaged);
    frmMain& w = f.OpenWindow({good, partly, f.dir.File("missing.cfs")});
    QAction* extract = Child<QAction>(w, "mnuExtract");
    QAction* view = Child<QAction>(w, "mnuView");
    QAction* all = Child<QAction>(w, "mnuExtractAll");
    QVERIFY(!extract->isEnabled());
    QVERIFY(!view->isEnabled());
    QVERIFY2(!all->isEnabled(), "nothing listed before the first load");

    f.ClickGo();
    QVERIFY(extract->isEnabled());
    QVERIFY(all->isEnabled());

    Child<QComboBox>(w, "cbbPath")->setCurrentIndex(1);
    f.ClickGo();
    QCOMPARE(f.RowCount(), 2);
    QVERIFY(f.LogText().contains(QStringLiteral("--- Error --------------\nBlock 3: ")));
    QVERIFY2(!extract->isEnabled(), "a failed load turns the old item off, as before");
    QVERIFY2(!all->isEnabled(), "and extracting all of what it listed with it");

    Child<QComboBox>(w, "cbbPath")->setCurrentIndex(2);
    f.ClickGo();
    QCOMPARE(f.RowCount(), 0);
    QVERIFY(!extract->isEnabled());
    QVERIFY(!all->isEnabled());

    // Off while a load runs.
    bool allDuringLoad = true;
    Child<QComboBox>(w, "cbbPath")->setCurrentIndex(0);
    // The timer fires inside ClickGo, when the load handles events, so it sees the window in the
    // middle of the load. allDuringLoad starts as true: if the timer did not fire in time, the
    // check below would fail.
    QTimer::singleShot(0, &w, [&] { allDuringLoad = all->isEnabled(); });
    f.ClickGo();
    QVERIFY(!allDuringLoad);
    QVERIFY(all->isEnabled());
}

void ExtractAllTest::keyboardPopupStillStartsAtTheFirstCommand() {
    Loaded l;
    frmMain& w = *l.f.window;
    Child<BlockListView>(w, "lstFiles")->setCurrentIndex(ModelOf(w)->index(1, 0));
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
        QTest::keyClick(Child<BlockListView>(w, "lstFiles"), key, modifiers);
        QMenu* menu = Child<QMenu>(w, "mnuMain");
        QVERIFY(menu->isVisible());
        // The popup opened by a key has its first command already active, and Shift+F10 must
        // behave like the menu key.
        QCOMPARE(menu->activeAction(), Child<QAction>(w, "mnuExtract"));
        l.f.ClosePopup();
    }
}

void ExtractAllTest::extractsEveryBlockOnOneProgressWindowWithOneEntry() {
    Loaded l;
    frmMain& w = *l.f.window;
    ShowCounter counter;
    // The filter is installed before the command runs, so a window shown again for each block
    // would be counted: four blocks must give one show, not four.
    w.Process()->installEventFilter(&counter);
    bool visibleDuring = false;
    bool goDuring = true;
    l.f.prompts.folderAnswers.push_back(QString::fromStdString(l.folder));
    // Both flags start with the value that would fail, so the test also notices when this timer
    // does not run during the batch.
    QTimer::singleShot(0, &w, [&] {
        visibleDuring = w.Process()->isVisible();
        goDuring = Child<QPushButton>(w, "cmdGo")->isEnabled();
    });
    l.TriggerFromPopup();

    QCOMPARE(l.f.prompts.folderShowings.size(), 1u);
    QCOMPARE(l.f.prompts.folderShowings[0].title, AllTitle);
    QCOMPARE(
        l.f.prompts.folderShowings[0].startFolder,
        QString::fromStdString(l.f.dir.Path())); // the folder dialog starts in the output folder
    QVERIFY2(l.f.prompts.choices.empty(), "no question when no file is there");
    // Block 2 loses its separator and becomes .._up.spr; block 4 repeats the name of block 3 and
    // gets (2) before the extension. No other file may be in the folder.
    QCOMPARE(Listing(l.folder),
             (std::set<std::string>{"notes.txt", ".._up.spr", "MUSIC.AUD", "MUSIC (2).AUD"}));
    QCOMPARE(Bytes(l.File("notes.txt")), l.BlockBytes(1));
    QCOMPARE(Bytes(l.File(".._up.spr")), l.BlockBytes(2));
    QCOMPARE(Bytes(l.File("MUSIC.AUD")), l.BlockBytes(3));
    QCOMPARE(Bytes(l.File("MUSIC (2).AUD")), l.BlockBytes(4));
    // The stored name ../up.spr, taken as a path, would have landed here, one level above the
    // output folder.
    QVERIFY(!fs::exists(l.f.dir.File("up.spr")));

    QCOMPARE(l.NewLog(), QStringLiteral("--- Done ---------------\nBlocks extracted to ") +
                             QString::fromStdString(l.folder) +
                             QStringLiteral(": 4 of 4; skipped: 0; failed: 0.\n"));
    QCOMPARE(counter.shows, 1);
    QVERIFY(visibleDuring);
    QVERIFY(!goDuring);
    QVERIFY(!w.Process()->isVisible());
    QVERIFY(Child<QPushButton>(w, "cmdGo")->isEnabled());
}

// The answer is the index of the button in the question: 0 replaces, 1 skips, 2 cancels, and -1
// stands for a box closed without a button, which ends like a cancel. With two of four files in
// place, skipping writes 4 - 2 = 2 and counts 2 as skipped. An empty entry means that the log gets
// nothing.
void ExtractAllTest::existingFiles_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("music"); // MUSIC.AUD afterwards
    QTest::addColumn<bool>("othersWritten");
    QTest::addColumn<QString>("entry");
    QTest::newRow("replace them") << 0 << QStringLiteral("new") << true
                                  << QStringLiteral("--- Done ---------------\nBlocks extracted to "
                                                    "%1: 4 of 4; skipped: 0; failed: 0.\n");
    QTest::newRow("skip them") << 1 << QStringLiteral("old") << true
                               << QStringLiteral("--- Done ---------------\nBlocks extracted to "
                                                 "%1: 2 of 4; skipped: 2; failed: 0.\n");
    QTest::newRow("cancel") << 2 << QStringLiteral("old") << false << QString();
    QTest::newRow("box closed") << -1 << QStringLiteral("old") << false << QString();
}

void ExtractAllTest::existingFiles() {
    QFETCH(int, answer);
    QFETCH(QString, music);
    QFETCH(bool, othersWritten);
    QFETCH(QString, entry);
    Loaded l;
    QVERIFY(WriteFile(l.File("MUSIC.AUD"), "old"));
    QVERIFY(WriteFile(l.File("notes.txt"), "old"));
    l.f.prompts.folderAnswers.push_back(QString::fromStdString(l.folder));
    l.f.prompts.choiceAnswers.push_back(answer);
    l.TriggerFromPopup();

    QCOMPARE(l.f.prompts.choices.size(), 1u);
    const auto& choice = l.f.prompts.choices[0];
    QCOMPARE(choice.title, AllTitle);
    QCOMPARE(choice.text, QStringLiteral("2 of the 4 files are already in ") +
                              QString::fromStdString(l.folder) +
                              QStringLiteral(".\r\nReplace them, skip them, or cancel?"));
    QCOMPARE(choice.buttons, (QStringList{QStringLiteral("Replace them"),
                                          QStringLiteral("Skip them"), QStringLiteral("Cancel")}));
    // Index 1 is Skip them, so pressing Enter without reading does not replace a file.
    QCOMPARE(choice.defaultButton, 1);

    const std::string expectedMusic =
        music == QStringLiteral("new") ? l.BlockBytes(3) : std::string("old");
    QCOMPARE(Bytes(l.File("MUSIC.AUD")), expectedMusic);
    // Cancel stops the whole command: the files that were not in the way are not written either.
    QCOMPARE(fs::exists(l.File(".._up.spr")), othersWritten);
    QCOMPARE(fs::exists(l.File("MUSIC (2).AUD")), othersWritten);
    QCOMPARE(l.NewLog(), entry.isEmpty() ? QString() : entry.arg(QString::fromStdString(l.folder)));
}

// Two counts decide the wording: the number of existing files chooses is or are and it or them,
// while the total chooses file or files. So 1 of 18 gives "18 files is" and 1 of 1 gives "1 file
// is".
void ExtractAllTest::questionCountsOneFileInTheSingular_data() {
    QTest::addColumn<int>("existing");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("text");
    QTest::newRow("one of many") << 1 << 18
                                 << QStringLiteral("1 of the 18 files is already in /out.\r\n"
                                                   "Replace it, skip it, or cancel?");
    QTest::newRow("two of many") << 2 << 18
                                 << QStringLiteral("2 of the 18 files are already in /out.\r\n"
                                                   "Replace them, skip them, or cancel?");
    QTest::newRow("the only one") << 1 << 1
                                  << QStringLiteral("1 of the 1 file is already in /out.\r\n"
                                                    "Replace it, skip it, or cancel?");
    QTest::newRow("all of many") << 18 << 18
                                 << QStringLiteral("18 of the 18 files are already in /out.\r\n"
                                                   "Replace them, skip them, or cancel?");
}

void ExtractAllTest::questionCountsOneFileInTheSingular() {
    QFETCH(int, existing);
    QFETCH(int, total);
    QFETCH(QString, text);
    QCOMPARE(ExtractAllCommand::ExistingQuestion(existing, total, QStringLiteral("/out")), text);
}

void ExtractAllTest::cancellingTheFolderDialogDoesNothing() {
    Loaded l;
    l.TriggerFromPopup(); // no folder answer: the dialog is cancelled
    QCOMPARE(l.f.prompts.folderShowings.size(), 1u);
    QVERIFY(Listing(l.folder).empty());
    QCOMPARE(l.NewLog(), QString());
    QVERIFY(!l.f.window->Process()->isVisible());
}

void ExtractAllTest::cancelDuringTheBatch() {
    GuiFixture f;
    ArchiveBuilder builder;
    ArchiveBuilder::Block big;
    big.name = "big.smk";
    big.generatedSize = 200000;
    // The first block is empty: the pass after it is the first, and the
    // cancel arrives there, between two blocks.
    builder.Add("first.txt", "").Add(big).Add("last.txt", "last");
    const std::string path = f.WriteArchive("big.cfs", builder);
    f.settings.BufferSize = 1000;
    frmMain& w = f.OpenWindow({path});
    f.ClickGo();
    const std::string folder = f.dir.File("out");
    fs::create_directory(folder);
    f.prompts.folderAnswers.push_back(QString::fromStdString(folder));
    // The click is queued before the batch starts, because trigger does not return until the batch
    // has ended. It is delivered when the batch first handles events, after the empty first block.
    QTimer::singleShot(0, &w, [&] {
        QTest::mouseClick(Child<QPushButton>(*w.Process(), "cmdCancel"), Qt::LeftButton);
    });
    const QString before = f.LogText();
    QVERIFY(f.RightClickRow(0));
    Child<QAction>(w, "mnuExtractAll")->trigger();

    // A cancelled batch gives one entry with both the reason and the counts: first.txt was
    // complete, so 1 of 3, and the two blocks not started count neither as skipped nor as failed.
    QCOMPARE(f.LogText().mid(before.size()),
             QStringLiteral("--- Error --------------\nExtraction was aborted by user.\nBlocks "
                            "extracted to ") +
                 QString::fromStdString(folder) +
                 QStringLiteral(": 1 of 3; skipped: 0; failed: 0.\n"));
    QVERIFY2(!fs::exists(folder + "/last.txt"), "no block after the cancel is started");
    // Bytes would give its marker for an absent file, so the empty string proves that the empty
    // block was written and that the cancel did not remove it.
    QCOMPARE(Bytes(folder + "/first.txt"), std::string());
    QVERIFY2(!fs::exists(folder + "/big.smk"), "the block after the cancel is not started");
    QVERIFY(!w.Process()->isVisible());
    QVERIFY(Child<QAction>(w, "mnuExtractAll")->isEnabled());
}

void ExtractAllTest::aFailedBlockGivesAnErrorEntryAndTheOthersAreWritten() {
    GuiFixture f;
    ArchiveBuilder builder;
    ArchiveBuilder::Block bad;
    bad.name = "bad.spr";
    bad.data = "bad";
    bad.endOverride = 50000000; // its data runs past the end of the archive
    builder.Add("good.txt", "good").Add(bad);
    const std::string path = f.WriteArchive("bad.cfs", builder);
    frmMain& w = f.OpenWindow({path});
    f.ClickGo();
    const QString before = f.LogText();
    const std::string folder = f.dir.File("out");
    fs::create_directory(folder);
    f.prompts.folderAnswers.push_back(QString::fromStdString(folder));
    QVERIFY(f.RightClickRow(0));
    Child<QAction>(w, "mnuExtractAll")->trigger();

    const QString entry = f.LogText().mid(before.size());
    // The batch's entry is an Error although one block was written. The failed block follows the
    // counts, with its number and name: 1 of 2 and failed: 1.
    QVERIFY2(entry.startsWith(QStringLiteral("--- Error --------------\nBlocks extracted to ") +
                              QString::fromStdString(folder) +
                              QStringLiteral(": 1 of 2; skipped: 0; failed: 1.\nBlock 2 "
                                             "(bad.spr): Its data from offset ")),
             qPrintable(entry));
    QVERIFY2(entry.endsWith(QStringLiteral("\nBuffer: 2048\n")), qPrintable(entry));
    // A header has three dashes followed by a space only at its start, since its closing dashes
    // are followed by a line break. One match therefore means one entry for the whole batch.
    QCOMPARE(entry.count(QStringLiteral("--- ")), 1);
    // Nothing of bad.spr is left, not even an empty file.
    QCOMPARE(Listing(folder), (std::set<std::string>{"good.txt"}));
}

// Entries that share one block ask for far more than the archive holds: with
// too little room on the folder's file system nothing is written, and the
// entry names both figures.
void ExtractAllTest::filesThatWillNotFitAreRefusedBeforeAnyIsWritten() {
    korvex::test::TmpfsMount disk("size=2m");
    if (!disk.Mounted()) {
        QSKIP(disk.Why().c_str());
    }
    const ArchiveBuilder bomb = korvex::test::Recipes::SharedBlock("big.bin", 1 << 20, 8);
    // The archive is written to the fixture's own folder; only the output folder lies on the 2 MiB
    // disk, so the archive takes none of the room that is measured.
    GuiFixture f;
    frmMain& w = f.OpenWindow({f.WriteArchive("bomb.cfs", bomb)});
    f.ClickGo();
    const QString before = f.LogText();
    const std::string folder = disk.Path() + "/out";
    fs::create_directory(folder);
    f.prompts.folderAnswers.push_back(QString::fromStdString(folder));
    QVERIFY(f.RightClickRow(0));
    Child<QAction>(w, "mnuExtractAll")->trigger();

    const QString entry = f.LogText().mid(before.size());
    // Eight entries of 1048576 bytes ask for 8388608 bytes, and the disk has 2 x 1048576 = 2097152
    // free. The sizes are added per file and not per shared block, because each file would be
    // written in full.
    QVERIFY2(
        entry.startsWith(QStringLiteral("--- Error --------------\nThe blocks to extract take "
                                        "8.0 MiB (8388608 bytes) on the file system of \"") +
                         QString::fromStdString(folder) +
                         QStringLiteral("\", which has 2.0 MiB (2097152 bytes) free; nothing was "
                                        "written.\n")),
        qPrintable(entry));
    QVERIFY(Listing(folder).empty());
}

QTEST_MAIN(ExtractAllTest)
#include "ExtractAllTest.moc"
