// Archives reach the window from the command line and through Ctrl+O; the
// program's own arguments and the settings place at start-up.

#include "Child.h"
#include "FakePrompts.h"
#include "GuiFixture.h"

#include "app/ProgramArguments.h"
#include "app/StartUp.h"
#include "ui/commands/OpenStartFolder.h"
#include "ui/windows/Session.h"
#include "ui/windows/frmProcess.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <unistd.h>

using namespace korvex;
using korvex::test::Child;
using korvex::test::GuiFixture;

namespace {

namespace fs = std::filesystem;

// Texts come in index order, so one comparison with an expected list checks content, order and the
// absence of duplicates. An empty box gives an empty list.
QStringList Entries(const QComboBox* box) {
    QStringList entries;
    for (int i = 0; i < box->count(); ++i) {
        entries << box->itemText(i);
    }
    return entries;
}

// Blocks are named from b1.dat upwards. The tests give each archive its own count (2, 5, 7 or 9),
// so the number of rows alone tells which archive was loaded.
ArchiveBuilder Blocks(int count) {
    ArchiveBuilder builder;
    for (int i = 1; i <= count; ++i) {
        builder.Add("b" + std::to_string(i) + ".dat", "data");
    }
    return builder;
}

// The fixture and the settings hold paths as std::string, the widgets as QString. fromStdString
// reads the bytes as UTF-8.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Every control's place, to see that nothing moved.
QList<QRect> Places(const QWidget& window) {
    QList<QRect> places;
    // Only direct children count, because the geometry of a deeper widget is relative to its own
    // parent. The list follows child order, so an added or removed control breaks the comparison
    // just as a moved one does.
    for (const QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Other windows parented to this one are not part of its layout and may come and go during
        // a test.
        if (!child->isWindow()) {
            places << child->geometry();
        }
    }
    return places;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. The window tests drive frmMain through GuiFixture, whose fake prompts
// answer and record the dialogs; the parsing tests call static functions; the remaining ones call
// StartUp or run the built program as a process of its own. Each test makes its own fixture, so
// their order does not matter.
class OpenArchiveTest : public QObject {
    Q_OBJECT
private slots:
    void argumentsJoinTheListAndTheFirstIsLoaded();
    void aMissingArgumentLogsTheLoadsError();
    void ctrlOOpensTheDialogAndLoadsTheChosenArchive();
    void ctrlOIsOffWhileAnOperationRuns();
    void theDialogStartsInTheSelectedArchivesFolder_data();
    void theDialogStartsInTheSelectedArchivesFolder();
    void argumentsAreParsed_data();
    void argumentsAreParsed();
    void helpAndVersionNeedNoDisplay();
    void theManualPageHasEveryOptionOfHelp();
    void unknownOptionsAreUsageErrorsAndQtKeepsItsOwn();
    void startUpReadsTheUsersFile();
    void aUserFolderThatCannotBeMadeShowsTheMessage();
};

void OpenArchiveTest::argumentsJoinTheListAndTheFirstIsLoaded() {
    GuiFixture f;
    const std::string listed = f.WriteArchive("listed.cfs", Blocks(2));
    const std::string first = f.WriteArchive("first.cfs", Blocks(5));
    const std::string second = f.WriteArchive("second.cfs", Blocks(7));
    // The path given here fills the settings' list, which the last check expects to find
    // unchanged.
    frmMain& w = f.OpenWindow({listed});
    auto* paths = Child<QComboBox>(w, "cbbPath");
    const QList<QRect> before = Places(w);

    // The listed one again, as another spelling: selected, not added.
    w.OpenArchives({Q(first), Q(second), Q(f.dir.Path() + "/./listed.cfs")});
    QCOMPARE(Entries(paths), (QStringList{Q(listed), Q(first), Q(second)}));
    QCOMPARE(paths->currentText(), Q(first));
    // The load runs once the event loop does, as if "Go" were pressed.
    QCOMPARE(f.RowCount(), 0);
    // QTRY_COMPARE runs the event loop until the value fits or time runs out. Five rows mean
    // first.cfs; two would be the listed archive, seven the second argument.
    QTRY_COMPARE(f.RowCount(), 5);
    QTRY_VERIFY(f.LogText().contains(QStringLiteral("--- File info loaded ---\n5 blocks")));
    // Exactly one load: the second argument and the listed archive are in the list without being
    // read.
    QCOMPARE(f.LogText().count(QStringLiteral("--- File info loaded ---")), 1);
    QVERIFY(f.prompts.criticalTexts.isEmpty());
    QCOMPARE(Places(w), before);
    // For this run only: the settings keep their paths.
    QCOMPARE(f.settings.ArchivePaths, std::vector<std::string>{listed});
}

void OpenArchiveTest::aMissingArgumentLogsTheLoadsError() {
    GuiFixture f;
    frmMain& w = f.OpenWindow({"d:\\data\\disk1.cfs"});
    const std::string missing = f.dir.File("missing.cfs");
    w.OpenArchives({Q(missing)});
    QCOMPARE(Child<QComboBox>(w, "cbbPath")->currentText(), Q(missing));
    // The error is the first thing in the log, so nothing was loaded or reported before it.
    QTRY_VERIFY(f.LogText().startsWith(QStringLiteral("--- Error --------------\n")));
    // This is the system's own text for ENOENT, passed on to the user.
    QVERIFY(f.LogText().contains(QStringLiteral("No such file or directory")));
    QCOMPARE(f.RowCount(), 0);
    // The failure is told in the log alone, with no message box and no question to answer.
    QVERIFY(f.prompts.criticalTexts.isEmpty());
    QVERIFY(f.prompts.questions.isEmpty());
}

void OpenArchiveTest::ctrlOOpensTheDialogAndLoadsTheChosenArchive() {
    GuiFixture f;
    const std::string listed = f.WriteArchive("listed.cfs", Blocks(2));
    // The chosen archive lies in a subfolder so that its folder differs from the listed one's;
    // otherwise the start folders checked below could not be told apart.
    fs::create_directory(f.dir.File("more"));
    const std::string chosen = f.dir.File("more/chosen.cfs");
    QVERIFY(Blocks(9).WriteTo(chosen));
    frmMain& w = f.OpenWindow({listed});
    auto* paths = Child<QComboBox>(w, "cbbPath");
    const QList<QRect> before = Places(w);

    // Cancelled: nothing changes.
    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    // No answer is queued for the fake dialog, which stands for a cancel. The showing is still
    // recorded, with its title and folder.
    QCOMPARE(f.prompts.archiveShowings.size(), std::size_t{1});
    QCOMPARE(f.prompts.archiveShowings[0].title, QStringLiteral("Open archive"));
    QCOMPARE(f.prompts.archiveShowings[0].startFolder, Q(f.dir.Path()));
    QCOMPARE(Entries(paths), QStringList{Q(listed)});
    QCOMPARE(f.LogText(), QString());

    // Chosen: it joins the list, is selected and loaded.
    f.prompts.archiveAnswers.push_back(Q(chosen));
    // The key goes to a button this time: the shortcut has to work from a control inside the
    // window too.
    QTest::keyClick(Child<QPushButton>(w, "cmdGo"), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(f.prompts.archiveShowings.size(), std::size_t{2});
    QCOMPARE(Entries(paths), (QStringList{Q(listed), Q(chosen)}));
    QCOMPARE(paths->currentText(), Q(chosen));
    // No waiting here, unlike after OpenArchives: the load is complete when the key click returns.
    QCOMPARE(f.RowCount(), 9);
    QVERIFY(f.LogText().endsWith(QStringLiteral("--- File info loaded ---\n9 blocks\n")));
    QCOMPARE(Places(w), before);

    // The next dialog starts where that archive is; choosing it again only
    // selects it.
    f.prompts.archiveAnswers.push_back(Q(chosen));
    // Going back to the first entry makes the dialog start in its folder, and makes the index 1
    // checked below a result of the choice.
    paths->setCurrentIndex(0);
    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(f.prompts.archiveShowings.back().startFolder, Q(f.dir.Path()));
    QCOMPARE(Entries(paths), (QStringList{Q(listed), Q(chosen)}));
    QCOMPARE(paths->currentIndex(), 1);
    // The queue is empty again, so this showing is cancelled; only its start folder matters, now
    // that the chosen archive is the selected one.
    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(f.prompts.archiveShowings.back().startFolder, Q(f.dir.File("more")));
}

void OpenArchiveTest::ctrlOIsOffWhileAnOperationRuns() {
    GuiFixture f;
    // Records that the timer really fired during the extraction. Without it the test would prove
    // nothing about a running operation.
    bool busy = false;
    frmMain& w = f.LoadOneLargeBlock();
    QCOMPARE(f.RowCount(), 1);
    // During an extraction's event passes, Ctrl+O does nothing.
    f.prompts.dialogAnswers.push_back({SaveDialog::Outcome::Chosen, Q(f.dir.File("out.smk"))});
    // Armed before the command, because trigger() returns only when the extraction has ended. A
    // zero timer fires in one of the event passes made meanwhile.
    QTimer::singleShot(0, &w, [&] {
        busy = w.CurrentSession().IsBusy();
        QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
        // The cancel comes after Ctrl+O, so that the key is handled while the operation still
        // runs.
        QTest::mouseClick(Child<QPushButton>(*w.Process(), "cmdCancel"), Qt::LeftButton);
    });
    QVERIFY(f.RightClickRow(0));
    Child<QAction>(w, "mnuExtract")->trigger();
    QVERIFY(busy);
    QVERIFY(f.prompts.archiveShowings.empty());
    // Once it has ended, Ctrl+O works again.
    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(f.prompts.archiveShowings.size(), std::size_t{1});
}

void OpenArchiveTest::theDialogStartsInTheSelectedArchivesFolder_data() {
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("outputDir");
    QTest::addColumn<QString>("expected");
    const QString tmp = QDir::tempPath();
    const QString home = QDir::homePath();
    // The archive itself need not exist, only its folder. The output folder is a different one, to
    // show which of the two was taken.
    QTest::newRow("the archive's folder") << tmp + "/missing.cfs" << home << tmp;
    QTest::newRow("its folder is gone: the output folder")
        << tmp + "/no-such-folder/x.cfs" << tmp << tmp;
    // Neither Windows path names a folder that exists here, so both candidates fail and home is
    // left.
    QTest::newRow("the fresh defaults: home") << "d:\\data\\disk1.cfs"
                                              << "C:\\" << home;
    QTest::newRow("nothing selected, no output folder") << ""
                                                        << "" << home;
    QTest::newRow("nothing selected: the output folder") << "" << tmp << tmp;
}

void OpenArchiveTest::theDialogStartsInTheSelectedArchivesFolder() {
    QFETCH(QString, selected);
    QFETCH(QString, outputDir);
    QFETCH(QString, expected);
    // The choice depends on these two strings and the file system alone, so no window is needed.
    QCOMPARE(OpenStartFolder::For(selected, outputDir), expected);
}

void OpenArchiveTest::argumentsAreParsed_data() {
    QTest::addColumn<QStringList>("arguments");
    // Carried as int, which QFETCH and QCOMPARE handle without the enum being registered as a meta
    // type.
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("archives");
    QTest::addColumn<QString>("error");
    // Relative names are made absolute against the current folder, so the expected paths are built
    // from it.
    const QString here = QDir::currentPath();
    using A = ProgramArguments::Action;
    QTest::newRow("none") << QStringList{} << int(A::Run) << QStringList{} << QString();
    QTest::newRow("relative and absolute") << QStringList{"a.cfs", "/x/b.cfs"} << int(A::Run)
                                           << QStringList{here + "/a.cfs", "/x/b.cfs"} << QString();
    QTest::newRow("a file URL") << QStringList{"file:///x/with%20blank.cfs"} << int(A::Run)
                                << QStringList{"/x/with blank.cfs"} << QString();
    QTest::newRow("after --, names beginning with -")
        << QStringList{"--", "-odd.cfs", "--help"} << int(A::Run)
        << QStringList{here + "/-odd.cfs", here + "/--help"} << QString();
    QTest::newRow("- alone is a name")
        << QStringList{"-"} << int(A::Run) << QStringList{here + "/-"} << QString();
    // An error drops the archives as well: a.cfs stands before the bad option and is still not
    // returned.
    QTest::newRow("an unknown option") << QStringList{"a.cfs", "--open"} << int(A::UsageError)
                                       << QStringList{} << "unknown option '--open'";
}

void OpenArchiveTest::argumentsAreParsed() {
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QStringList, archives);
    QFETCH(QString, error);
    const ProgramArguments parsed = ProgramArguments::Parse(arguments);
    QCOMPARE(int(parsed.action), action);
    QCOMPARE(parsed.archives, archives);
    QCOMPARE(parsed.error, error);

    using A = ProgramArguments::Action;
    // Passes the words as main would get them, the program's name first. The array has no closing
    // null pointer, so Early has to stop at argc.
    const auto early = [](std::vector<const char*> argv) {
        return ProgramArguments::Early(static_cast<int>(argv.size()), argv.data());
    };
    QCOMPARE(early({"korvex", "a.cfs", "--help"}), A::Help);
    QCOMPARE(early({"korvex", "-h"}), A::Help);
    // Of two such options the first one wins.
    QCOMPARE(early({"korvex", "--version", "--help"}), A::Version);
    // Neither Qt's option nor its value, a word without a dash, ends the search for ours.
    QCOMPARE(early({"korvex", "-platform", "offscreen", "-v"}), A::Version);
    // After -- the word is a file name, as it is for Parse, so the program runs normally.
    QCOMPARE(early({"korvex", "--", "--help"}), A::Run);
    QCOMPARE(early({"korvex", "a.cfs"}), A::Run);
}

void OpenArchiveTest::helpAndVersionNeedNoDisplay() {
    struct Run {
        QStringList arguments;
        QString expected;
    };
    for (const Run& run : {Run{{"--version"}, "korvex 1.1\n"}, Run{{"-v"}, "korvex 1.1\n"},
                           Run{{"--help"}, ProgramArguments::HelpText()},
                           Run{{"a.cfs", "-h"}, ProgramArguments::HelpText()}}) {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // No display and no platform: a window could not open.
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // The xcb platform needs an X server, so creating the application object would fail here.
        // A normal exit shows that the answer was printed before that point.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(KORVEX_PROGRAM), run.arguments);
        QVERIFY(program.waitForFinished(30000));
        // Checked before the exit code, which means something only after a normal exit.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardOutput()), run.expected);
        QCOMPARE(program.readAllStandardError(), QByteArray());
    }
    QVERIFY(ProgramArguments::HelpText().startsWith(
        QStringLiteral("Usage: korvex [OPTION...] [ARCHIVE...]\n")));
}

void OpenArchiveTest::theManualPageHasEveryOptionOfHelp() {
    QFile page(QStringLiteral(KORVEX_MANUAL_SOURCE));
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll());
    // The usage line, and each option line of --help ("  -h, --help  ...").
    QVERIFY(text.contains(QStringLiteral("*korvex* [_OPTION_...] [_ARCHIVE_...]")));
    int options = 0;
    for (const QString& line : ProgramArguments::HelpText().split(QLatin1Char('\n'))) {
        if (!line.startsWith(QStringLiteral("  -"))) {
            continue;
        }
        // Two blanks separate names from description, while a single one follows the comma. So "
        // -h, --help  ..." gives "-h, --help", which the loop below turns into "*-h*, *--help*".
        const QString names = line.trimmed().section(QStringLiteral("  "), 0, 0);
        QString marked;
        for (const QString& name : names.split(QStringLiteral(", "))) {
            marked += (marked.isEmpty() ? QString() : QStringLiteral(", ")) + QLatin1Char('*') +
                      name + QLatin1Char('*');
        }
        // The line breaks on both sides ask for a line holding just the names; a mention within a
        // sentence does not count.
        QVERIFY2(text.contains(QLatin1Char('\n') + marked + QLatin1Char('\n')), qPrintable(marked));
        ++options;
    }
    // Guards against a loop that matched no line and so checked nothing. An option added to the
    // help needs this number raised.
    QCOMPARE(options, 3);
}

void OpenArchiveTest::unknownOptionsAreUsageErrorsAndQtKeepsItsOwn() {
    test::TempDir folder;
    const QString copy = Q(folder.File("korvex"));
    // The copy has a folder to itself, so that settings written beside the program would turn up
    // where the last check looks.
    QVERIFY(QFile::copy(QStringLiteral(KORVEX_PROGRAM), copy));
    // Qt takes -platform and its value; the option after them is ours.
    QProcess program;
    program.start(copy, {"-platform", "offscreen", "--frobnicate", "a.cfs"});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitCode(), 2);
    // Qt may first print a line about its own folders, depending on the machine. The pattern
    // matches at the start of the text only, so at most that one line is removed.
    QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError())
                 .remove(QRegularExpression(QStringLiteral("^QStandardPaths: [^\n]*\n"))),
             QStringLiteral("korvex: unknown option '--frobnicate'\n"
                            "Try 'korvex --help' for more information.\n"));
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
    // Refused before the settings: nothing was written.
    QVERIFY(!fs::exists(folder.File("korvex.ini")));
}

void OpenArchiveTest::startUpReadsTheUsersFile() {
    test::TempDir dir;
    fs::create_directories(dir.File("program"));
    fs::create_directories(dir.File("user"));
    // Both files name path1, with different values, so the list shown later tells which of them
    // was read and that they were not merged.
    QVERIFY(WriteFile(dir.File("program/korvex.ini"), "path1=/beside.cfs\r\n"));
    QVERIFY(WriteFile(dir.File("user/korvex.ini"), "path1=/own.cfs\r\npath2=/own2.cfs\r\n"));
    // Settings and prompts are declared before the window, so they are destroyed after it.
    Settings settings;
    test::FakePrompts prompts;
    const std::unique_ptr<frmMain> window =
        StartUp(SettingsLocation(dir.File("program"), dir.File("user")), settings, prompts);
    QVERIFY(window != nullptr);
    QCOMPARE(Entries(Child<QComboBox>(*window, "cbbPath")), (QStringList{"/own.cfs", "/own2.cfs"}));
    // An output folder the file does not name is still the program's.
    QCOMPARE(settings.OutputDir, dir.File("program"));
    window->close();
}

void OpenArchiveTest::aUserFolderThatCannotBeMadeShowsTheMessage() {
    if (::geteuid() == 0) {
        // Root writes every folder, so the user's place is never chosen here;
        // the settings tests cover it as another user.
        QSKIP("root can write the program's folder");
    }
    test::TempDir dir;
    fs::create_directories(dir.File("program"));
    // A plain file stands where a parent folder is needed, so config/korvex cannot be created and
    // the system answers "Not a directory".
    QVERIFY(WriteFile(dir.File("config"), "a file, not a folder"));
    // Without write permission the program's folder cannot hold the settings, which sends StartUp
    // to the user's place.
    fs::permissions(dir.File("program"), fs::perms::owner_read | fs::perms::owner_exec);
    Settings settings;
    test::FakePrompts prompts;
    const std::unique_ptr<frmMain> window = StartUp(
        SettingsLocation(dir.File("program"), dir.File("config/korvex")), settings, prompts);
    // Permissions are restored before the checks, since a failing check returns from the test at
    // once and would leave the folder read-only.
    fs::permissions(dir.File("program"), fs::perms::owner_all);
    // StartUp reports failure by returning no window; the reason has already gone to the prompts
    // as a single critical message.
    QVERIFY(window == nullptr);
    QCOMPARE(prompts.criticalTexts,
             QStringList{Q("Error reading " + dir.File("config/korvex/korvex.ini") +
                           ".\nDescription: Not a directory\nRemove the file and run this "
                           "executable again to re-generate it.")});
}

QTEST_MAIN(OpenArchiveTest)
#include "OpenArchiveTest.moc"
