/*
 * Sends drag-enter and drop events straight to the main window or a widget inside it, then checks
 * the path list, the log and the settings file. The first three tests run on a GuiFixture window
 * over archives in its temporary folder. The last calls StartUp twice on one program folder, to
 * compare what a second run sees with what the first one did. Events go out synchronously, so a
 * test can check the result as soon as DragAndDrop returns.
 */
#include "Child.h"
#include "FakePrompts.h"
#include "GuiFixture.h"

#include "app/StartUp.h"
#include "ui/list/BlockListView.h"

#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QUrl>

#include <filesystem>

using namespace korvex;
using korvex::test::Child;
using korvex::test::GuiFixture;

namespace {

namespace fs = std::filesystem;

QList<QUrl> Files(const std::vector<std::string>& paths) {
    QList<QUrl> urls;
    for (const std::string& path : paths) {
        urls << QUrl::fromLocalFile(QString::fromStdString(path));
    }
    return urls;
}

// Drags urls over target and drops them there, as the window system
// delivers it; returns whether the drag was accepted on entering.
bool DragAndDrop(QWidget* target, const QList<QUrl>& urls) {
    // The events keep only a pointer to this object, so it has to outlive both sendEvent calls.
    QMimeData data;
    data.setUrls(urls);
    const QPoint point = target->rect().center();
    // Must go first: QApplication remembers the widget that accepted the enter, perhaps a parent
    // of target, and hands the drop to that one.
    QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    const bool accepted = enter.isAccepted();
    if (accepted) {
        QDropEvent drop(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
    }
    return accepted;
}

QStringList Entries(const QComboBox* box) {
    QStringList entries;
    for (int i = 0; i < box->count(); ++i) {
        entries << box->itemText(i);
    }
    return entries;
}

} // namespace

class DropTest : public QObject {
    Q_OBJECT
private slots:
    void aDroppedArchiveJoinsThePathListIsSelectedAndLoads();
    void foldersAndRepeatsAreLeftOutOfADropOfSeveral();
    void anArchiveListedAlreadyIsSelectedNotAdded();
    void theDropIsNotWrittenToTheSettingsFile();
};

void DropTest::aDroppedArchiveJoinsThePathListIsSelectedAndLoads() {
    GuiFixture f;
    const std::string first = f.WriteArchive("first.cfs", ArchiveBuilder().Add("one.txt", "1"));
    // Two blocks against one in first.cfs, so the row count of 2 below can only come from the
    // dropped archive.
    const std::string dropped =
        f.WriteArchive("dropped.cfs", ArchiveBuilder().Add("a.spr", "a").Add("b.spr", "b"));
    frmMain& w = f.OpenWindow({first});
    QComboBox* paths = Child<QComboBox>(w, "cbbPath");

    // Dropped on the block list, the drop reaches the window.
    QVERIFY(DragAndDrop(Child<BlockListView>(w, "lstFiles")->viewport(), Files({dropped})));
    QCOMPARE(Entries(paths),
             (QStringList{QString::fromStdString(first), QString::fromStdString(dropped)}));
    QCOMPARE(paths->currentIndex(), 1);
    f.ClickGo();
    QCOMPARE(f.RowCount(), 2);
    QVERIFY(f.LogText().endsWith(QStringLiteral("--- File info loaded ---\n2 blocks\n")));

    // On the log as well, which takes no drop of its own.
    const std::string third = f.WriteArchive("third.cfs", ArchiveBuilder().Add("c.txt", "c"));
    QVERIFY(DragAndDrop(Child<QPlainTextEdit>(w, "txtLog")->viewport(), Files({third})));
    QCOMPARE(paths->count(), 3);
    QCOMPARE(paths->currentText(), QString::fromStdString(third));
    // The log still ends with the line of the earlier load, so the drop added no text and started
    // no load of third.cfs.
    QVERIFY2(
        Child<QPlainTextEdit>(w, "txtLog")->toPlainText().endsWith(QStringLiteral("2 blocks\n")),
        "the path is not pasted into the log");
}

void DropTest::foldersAndRepeatsAreLeftOutOfADropOfSeveral() {
    GuiFixture f;
    const std::string a = f.WriteArchive("a.cfs", ArchiveBuilder().Add("one.txt", "1"));
    const std::string b = f.WriteArchive("b.cfs", ArchiveBuilder().Add("two.txt", "2"));
    const std::string folder = f.dir.File("folder");
    fs::create_directory(folder);
    frmMain& w = f.OpenWindow({});
    QComboBox* paths = Child<QComboBox>(w, "cbbPath");

    QVERIFY2(!DragAndDrop(&w, Files({folder})), "a folder alone is not taken");
    QVERIFY(!DragAndDrop(&w, {QUrl(QStringLiteral("https://example.com/game.cfs"))}));
    QCOMPARE(paths->count(), 0);

    // Another spelling of a.cfs, which a plain comparison of the path strings would take for a new
    // file.
    const std::string aAgain = f.dir.Path() + "/./a.cfs";
    // Six URLs go in and two entries come out: the folder and the web address are no local files
    // to list, and aAgain and the last a repeat the first a.
    QList<QUrl> urls = Files({folder, a, b, aAgain, a});
    urls << QUrl(QStringLiteral("https://example.com/game.cfs"));
    QVERIFY(DragAndDrop(&w, urls));
    QCOMPARE(Entries(paths), (QStringList{QString::fromStdString(a), QString::fromStdString(b)}));
    QCOMPARE(paths->currentIndex(), 0); // the first dropped file is selected
}

void DropTest::anArchiveListedAlreadyIsSelectedNotAdded() {
    GuiFixture f;
    const std::string a = f.WriteArchive("a.cfs", ArchiveBuilder().Add("one.txt", "1"));
    const std::string b = f.WriteArchive("b.cfs", ArchiveBuilder().Add("two.txt", "2"));
    frmMain& w = f.OpenWindow({a, b});
    QComboBox* paths = Child<QComboBox>(w, "cbbPath");
    QCOMPARE(paths->currentIndex(), 0);
    // Leads out of the temporary folder and back in to b.cfs. Index 0 is selected before the drop,
    // so index 1 afterwards is the drop's doing.
    QVERIFY(DragAndDrop(&w, Files({f.dir.Path() + "/../" +
                                   fs::path(f.dir.Path()).filename().string() + "/b.cfs"})));
    QCOMPARE(paths->count(), 2);
    QCOMPARE(paths->currentIndex(), 1);
}

void DropTest::theDropIsNotWrittenToTheSettingsFile() {
    test::TempDir program;
    // listed.cfs is never created, yet its path counts as an entry: 1 from the settings and 1
    // dropped make the 2 expected below.
    const std::string ini = "path1=" + program.File("listed.cfs") + "\r\nbuffer=2048\r\n";
    QVERIFY(WriteFile(program.File("korvex.ini"), ini));
    QVERIFY(ArchiveBuilder().Add("d.txt", "d").WriteTo(program.File("dropped.cfs")));
    {
        // The first run lives in its own scope, so window, declared last, goes before the settings
        // and prompts it was started with, and all three are gone before the file is read back.
        Settings settings;
        test::FakePrompts prompts;
        const std::unique_ptr<frmMain> window = StartUp(program.Path(), settings, prompts);
        QVERIFY(window != nullptr);
        QVERIFY(DragAndDrop(window.get(), Files({program.File("dropped.cfs")})));
        QCOMPARE(Child<QComboBox>(*window, "cbbPath")->count(), 2);
        QTest::mouseClick(Child<QWidget>(*window, "cmdGo"), Qt::LeftButton);
        window->close();
    }
    // Compared as a whole, line ends included; a file that is gone reads as empty and fails too.
    QCOMPARE(ReadFile(program.File("korvex.ini")).value_or(""), ini);
    Settings settings;
    test::FakePrompts prompts;
    const std::unique_ptr<frmMain> again = StartUp(program.Path(), settings, prompts);
    QVERIFY(again != nullptr);
    QCOMPARE(Child<QComboBox>(*again, "cbbPath")->count(), 1); // the next run lists it no more
    again->close();
}

QTEST_MAIN(DropTest)
#include "DropTest.moc"
