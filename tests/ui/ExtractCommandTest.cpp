/*
 * Checks the command that extracts one block to a file the user chooses, and the dialogs behind
 * it. One group of tests scripts the save dialog and the yes or no question through the fixture's
 * prompts, runs the command on the current row, and compares the log, the prompts and the file on
 * disk. These show the command's order: prepare the dialog from the row, ask before an existing
 * file is replaced, show the same dialog again after No, then extract. Other tests drive the real
 * Qt dialogs, with timers that act while the modal call blocks.
 */
#include "Child.h"
#include "GuiFixture.h"

#include "ui/dialogs/PlainFileName.h"

#include "operations/extract/SafeFileName.h"
#include "ui/commands/ExtractCommand.h"
#include "ui/dialogs/KeptFileDialog.h"
#include "ui/dialogs/QtPrompts.h"
#include "ui/dialogs/QtSaveDialog.h"
#include "ui/dialogs/SaveNameKeeper.h"
#include "ui/list/BlockListModel.h"
#include "ui/list/BlockListView.h"
#include "ui/windows/frmProcess.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvex;
using korvex::ArchiveBuilder;
using korvex::test::Child;
using korvex::test::GuiFixture;
using korvex::test::ModelOf;

using Outcome = korvex::SaveDialog::Outcome;

namespace {

// The length is given because the data holds a zero byte, at which a plain C string would end: 12
// characters of text and 3 control bytes make 15. An extraction that treated the data as text
// would cut it and fail the comparisons.
const std::string SpriteData = std::string("sprite-bytes\0\x01\x02", 15);

// A main window with a loaded archive whose block 2 is a sprite.
struct Loaded {
    Loaded() {
        ArchiveBuilder builder;
        builder.Add("intro.txt", "hello").Add("hero.spr", SpriteData).Add("music.aud", "aud");
        archive = f.WriteArchive("game.cfs", builder);
        f.OpenWindow({archive});
        f.ClickGo();
        // Row 1 is block 2, since rows count from 0 and blocks from 1. The command works on the
        // current row, so the tests need no selection of their own.
        Child<BlockListView>(*f.window, "lstFiles")
            ->setCurrentIndex(ModelOf(*f.window)->index(1, 0));
    }
    QString Out(const std::string& name) const { return QString::fromStdString(f.dir.File(name)); }
    // Calls the slot of the menu item directly, without the popup. It returns when the extraction
    // is over, or after a cancel.
    void Extract() { f.window->mnuExtract_Click(); }
    QStringList LogEntries() const {
        return f.LogText().split(QStringLiteral("--- "), Qt::SkipEmptyParts);
    }
    QString Done(const QString& path) const {
        return QStringLiteral("--- Done ---------------\n") + path +
               QStringLiteral(" successfully extracted.\n");
    }

    GuiFixture f;
    std::string archive;
    // The log as the load leaves it. Tests compare the whole log with this text plus the expected
    // entry, so a surplus entry fails them.
    const QString loadedLog = QStringLiteral("--- File info loaded ---\n3 blocks\n");
};

QString Question(const QString& path) {
    return path + QStringLiteral(" already exists.\r\nDo you want to replace it?");
}

} // namespace

class ExtractCommandTest : public QObject {
    Q_OBJECT
private slots:
    void filterIndexByExtension_data();
    void filterIndexByExtension();
    void dialogIsPreparedFromTheRow();
    void cancelAtTheFirstShowingDoesNothing();
    void newFileIsExtractedOnce();
    void existingFileNoThenCancelLeavesItUntouched();
    void existingFileNoThenANewPathExtractsThereOnly();
    void existingFileYesReplacesItWithTheBlock();
    void existingFileYesThenACancelKeepsTheOldFile();
    void existingFileYesThenAFailureKeepsTheOldFile();
    void specialFileIsRefusedWithoutTheQuestion();
    void everyEntryButAFolderCountsAsExisting();
    void aFailedDialogGoesOnWithTheHeldPath();
    void fileThatCannotBeReplacedLogsTheError();
    void theLoadedArchiveIsNeverDeleted();
    void extractionReadsTheLoadedArchive();
    void realDialogIsQtsOwnWithoutItsOwnOverwriteQuestion();
    void realQuestionHasYesAndNoWithYesDefault();
    void keptDialogOpensAsANewOneWould();
    void keptDialogServesOneRequestAtATime();
    void presetNameIsAPlainFileName_data();
    void presetNameIsAPlainFileName();
    void wildcardTypeKeepsTheNameAsShown_data();
    void wildcardTypeKeepsTheNameAsShown();
};

// The index counts from 1. Case does not matter (MUSIC.AUD gives 1, level1.LDF gives 3), and a
// name without a known extension, such as readme or ab, falls to 9, All Files.
void ExtractCommandTest::filterIndexByExtension_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::newRow("MUSIC.AUD") << "MUSIC.AUD" << 1;
    QTest::newRow("voice.ast") << "voice.ast" << 2;
    QTest::newRow("level1.LDF") << "level1.LDF" << 3;
    QTest::newRow("title.pal") << "title.pal" << 4;
    QTest::newRow("intro.smk") << "intro.smk" << 5;
    QTest::newRow("hero.spr") << "hero.spr" << 6;
    QTest::newRow("notes.txt") << "notes.txt" << 7;
    QTest::newRow("data.udf") << "data.udf" << 8;
    QTest::newRow("readme") << "readme" << 9;
    QTest::newRow("two characters") << "ab" << 9;
}

void ExtractCommandTest::filterIndexByExtension() {
    QFETCH(QString, name);
    QFETCH(int, index);
    QCOMPARE(ExtractCommand::FilterIndexFor(name), index);
}

void ExtractCommandTest::dialogIsPreparedFromTheRow() {
    // Nine types, each a label and a pattern joined by a bar. The setup below holds the same text
    // cut into nine pairs.
    QCOMPARE(ExtractCommand::FilterText(),
             QStringLiteral("Audio (*.aud)|*.aud|Audio Resource (*.ast)|*.ast|Level Description "
                            "File (*.ldf)|*.ldf|Palette (*.pal)|*.pal|Smacker Video "
                            "(*.smk)|*.smk|Sprite (*.spr)|*.spr|Text (*.txt)|*.txt|Unknown "
                            "(*.udf)|*.udf|All Files (*.*)|*.*"));
    Loaded l;
    l.Extract();
    QCOMPARE(l.f.prompts.showings.size(), size_t(1));
    const SaveDialogSetup& setup = l.f.prompts.showings[0].setup;
    QCOMPARE(setup.title, QStringLiteral("Extract block to file"));
    QCOMPARE(setup.directory, QString::fromStdString(l.f.settings.OutputDir));
    QCOMPARE(setup.fileName, QStringLiteral("hero.spr"));
    QCOMPARE(setup.filterIndex, 6);
    QCOMPARE(setup.filters.size(), 9);
    // The list counts from 0 and filterIndex from 1, so index 6 means the pair at(5).
    QCOMPARE(setup.filters.at(5), QStringLiteral("Sprite (*.spr)|*.spr"));
    QCOMPARE(setup.filters.at(8), QStringLiteral("All Files (*.*)|*.*"));
}

void ExtractCommandTest::cancelAtTheFirstShowingDoesNothing() {
    Loaded l;
    // A default directory iterator is the end, so the empty braces below make std::distance run
    // through the whole folder. The count is taken before the command, to be compared afterwards.
    const auto before = std::filesystem::directory_iterator(l.f.dir.Path());
    const int files = static_cast<int>(std::distance(before, {}));
    // No answer is scripted, which the fixture's dialog takes as Cancel.
    l.Extract();
    QCOMPARE(l.f.LogText(), l.loadedLog);
    QCOMPARE(
        static_cast<int>(std::distance(std::filesystem::directory_iterator(l.f.dir.Path()), {})),
        files);
    QVERIFY(l.f.prompts.questions.isEmpty());
}

void ExtractCommandTest::newFileIsExtractedOnce() {
    Loaded l;
    const QString out = l.Out("new.spr");
    l.f.prompts.dialogAnswers.push_back({Outcome::Chosen, out});
    l.Extract();
    // Comparing the whole log shows that there is exactly one new entry; a second extraction would
    // add another.
    QCOMPARE(l.f.LogText(), l.loadedLog + l.Done(out));
    QCOMPARE(ReadFile(out.toStdString()), SpriteData);
    QVERIFY(l.f.prompts.questions.isEmpty());
    QCOMPARE(l.f.prompts.showings.size(), size_t(1));
}

void ExtractCommandTest::existingFileNoThenCancelLeavesItUntouched() {
    Loaded l;
    const QString out = l.Out("old.spr");
    QVERIFY(WriteFile(out.toStdString(), "old content"));
    // One path is scripted for two showings: the second showing finds no answer left and is
    // cancelled.
    l.f.prompts.dialogAnswers.push_back({Outcome::Chosen, out});
    l.f.prompts.yesNoAnswers.push_back(false);
    l.Extract();
    QCOMPARE(l.f.prompts.questions, QStringList{Question(out)});
    QCOMPARE(l.f.prompts.questionTitles, QStringList{"Extract block to file"});
    QCOMPARE(l.f.prompts.showings.size(), size_t(2));
    QCOMPARE(l.f.prompts.dialogsCreated, 1); // it opens again as the user left it
    // After No the dialog still holds the refused path, so the user can change it instead of
    // typing it again.
    QCOMPARE(l.f.prompts.showings[1].heldPath, out);
    QCOMPARE(ReadFile(out.toStdString()), std::string("old content"));
    QCOMPARE(l.f.LogText(), l.loadedLog);
}

void ExtractCommandTest::existingFileNoThenANewPathExtractsThereOnly() {
    Loaded l;
    const QString old = l.Out("old.spr");
    const QString fresh = l.Out("fresh.spr");
    QVERIFY(WriteFile(old.toStdString(), "old content"));
    // The first path exists and is refused, the second is new. One No is enough, since the new
    // path raises no question.
    l.f.prompts.dialogAnswers = {{Outcome::Chosen, old}, {Outcome::Chosen, fresh}};
    l.f.prompts.yesNoAnswers.push_back(false);
    l.Extract();
    QCOMPARE(ReadFile(old.toStdString()), std::string("old content"));
    QCOMPARE(ReadFile(fresh.toStdString()), SpriteData);
    QCOMPARE(l.f.LogText(), l.loadedLog + l.Done(fresh));
}

void ExtractCommandTest::existingFileYesReplacesItWithTheBlock() {
    Loaded l;
    const QString out = l.Out("old.spr");
    // The old file is far longer than the 15 bytes of the block, so a copy written over its start
    // without cutting the rest would show.
    QVERIFY(WriteFile(out.toStdString(), std::string(10000, 'O')));
    l.f.prompts.dialogAnswers.push_back({Outcome::Chosen, out});
    l.f.prompts.yesNoAnswers.push_back(true);
    l.Extract();
    QCOMPARE(ReadFile(out.toStdString()), SpriteData);
    QCOMPARE(l.f.LogText(), l.loadedLog + l.Done(out));
}

// After Yes the old file stays until the finished copy takes its place.
void ExtractCommandTest::existingFileYesThenACancelKeepsTheOldFile() {
    GuiFixture f;
    frmMain& w = f.LoadOneLargeBlock();
    const std::string out = f.dir.File("old.smk");
    QVERIFY(WriteFile(out, "old content"));
    f.prompts.dialogAnswers.push_back({Outcome::Chosen, QString::fromStdString(out)});
    f.prompts.yesNoAnswers.push_back(true);
    // The click is queued before the command starts, because trigger does not return until the
    // extraction has ended. It reaches the cancel button when the extraction handles events.
    QTimer::singleShot(0, &w, [&] {
        QTest::mouseClick(Child<QPushButton>(*w.Process(), "cmdCancel"), Qt::LeftButton);
    });
    QVERIFY(f.RightClickRow(0));
    Child<QAction>(w, "mnuExtract")->trigger();
    QCOMPARE(f.prompts.questions.size(), 1);
    QVERIFY(f.LogText().endsWith(
        QStringLiteral("--- Error --------------\nExtraction was aborted by user.\n")));
    QCOMPARE(ReadFile(out), std::string("old content"));
    QCOMPARE(static_cast<int>(std::distance(std::filesystem::directory_iterator(f.dir.Path()),
                                            std::filesystem::directory_iterator())),
             2); // the archive and the old file, no temporary file
}

void ExtractCommandTest::existingFileYesThenAFailureKeepsTheOldFile() {
    Loaded l;
    const QString out = l.Out("old.spr");
    QVERIFY(WriteFile(out.toStdString(), "old content"));
    // The extraction opens the archive again, so removing it after the load makes the command fail
    // only once the user has said Yes.
    std::filesystem::remove(l.archive); // gone since the load
    l.f.prompts.dialogAnswers.push_back({Outcome::Chosen, out});
    l.f.prompts.yesNoAnswers.push_back(true);
    l.Extract();
    QCOMPARE(l.f.prompts.questions.size(), 1);
    QVERIFY(l.f.LogText().contains(QStringLiteral("No such file or directory.\nBuffer: 2048\n")));
    QCOMPARE(ReadFile(out.toStdString()), std::string("old content"));
}

// A FIFO, a device or a socket is never replaced: an error entry, no question.
void ExtractCommandTest::specialFileIsRefusedWithoutTheQuestion() {
    Loaded l;
    const std::string fifo = l.f.dir.File("pipe.spr");
    QVERIFY(::mkfifo(fifo.c_str(), 0666) == 0);
    const std::vector<std::pair<QString, QString>> cases = {
        {QString::fromStdString(fifo), QStringLiteral("it is a FIFO, not an ordinary file.")},
        {QStringLiteral("/dev/null"), QStringLiteral("it is a character device, not an ordinary "
                                                     "file.")}};
    for (const auto& [path, description] : cases) {
        l.f.prompts.dialogAnswers.push_back({Outcome::Chosen, path});
        // A Yes is ready although it must not be used: if the question did come, it would be
        // answered and recorded, and the check of questions below would fail.
        l.f.prompts.yesNoAnswers.push_back(true);
        l.Extract();
        QVERIFY(l.f.prompts.questions.isEmpty());
        QVERIFY2(l.f.LogText().endsWith(QStringLiteral("--- Error --------------\nCannot create "
                                                       "the output file \"") +
                                        path + QStringLiteral("\": ") + description +
                                        QStringLiteral("\nBuffer: 2048\n")),
                 qPrintable(l.f.LogText()));
        l.f.prompts.yesNoAnswers.clear();
    }
    QVERIFY(std::filesystem::is_fifo(fifo));
}

void ExtractCommandTest::everyEntryButAFolderCountsAsExisting() {
    Loaded l;
    const QString dotFile = l.Out(".hidden.spr");
    QVERIFY(WriteFile(dotFile.toStdString(), "dot"));
    const QString dangling = l.Out("dangling.spr");
    // The target of this link does not exist. The link itself is still an entry in the folder, so
    // the check has to look at the link and not follow it.
    std::filesystem::create_symlink(l.f.dir.File("nowhere"), dangling.toStdString());
    QVERIFY(ExtractCommand::ExistsAsFile(dotFile));
    QVERIFY(ExtractCommand::ExistsAsFile(dangling));
    QVERIFY(ExtractCommand::ExistsAsFile(QStringLiteral("/dev/null")));
    QVERIFY(!ExtractCommand::ExistsAsFile(QString::fromStdString(l.f.dir.Path())));
    QVERIFY(!ExtractCommand::ExistsAsFile(l.Out("absent.spr")));
    // A name the file system refuses: the user is asked all the same.
    QVERIFY(ExtractCommand::ExistsAsFile(l.Out(std::string(300, 'n'))));

    l.f.prompts.dialogAnswers.push_back({Outcome::Chosen, dotFile});
    l.f.prompts.yesNoAnswers.push_back(false);
    l.Extract();
    QCOMPARE(l.f.prompts.questions, QStringList{Question(dotFile)});

    // A folder is no file: no question, and the extraction reports it.
    const QString folder = l.Out("folder.spr");
    std::filesystem::create_directory(folder.toStdString());
    l.f.prompts.questions.clear();
    l.f.prompts.dialogAnswers.push_back({Outcome::Chosen, folder});
    l.Extract();
    QVERIFY(l.f.prompts.questions.isEmpty());
    QVERIFY(l.f.LogText().contains(QStringLiteral("Is a directory.\nBuffer: 2048\n")));
}

void ExtractCommandTest::aFailedDialogGoesOnWithTheHeldPath() {
    Loaded l;
    // Failed carries an empty path, so the target cannot come from the answer. It is what the
    // dialog was prepared with: the output folder and the row's name, hero.spr.
    l.f.prompts.dialogAnswers.push_back({Outcome::Failed, {}});
    l.Extract();
    const QString held = l.Out("hero.spr");
    QCOMPARE(ReadFile(held.toStdString()), SpriteData);
    QCOMPARE(l.f.LogText(), l.loadedLog + l.Done(held));
}

void ExtractCommandTest::fileThatCannotBeReplacedLogsTheError() {
    Loaded l;
    // The running test program: not deletable through /proc, and not
    // writable while it runs, for every user, root included.
    const QString busy = QStringLiteral("/proc/self/exe");
    const auto sizeBefore = std::filesystem::file_size("/proc/self/exe");
    l.f.prompts.dialogAnswers.push_back({Outcome::Chosen, busy});
    l.f.prompts.yesNoAnswers.push_back(true);
    l.Extract();
    QCOMPARE(l.f.prompts.questions.size(), 1);
    QVERIFY(l.f.LogText().startsWith(l.loadedLog + "--- Error --------------\nCannot create the "
                                                   "output file \"/proc/self/exe\""));
    QVERIFY(l.f.LogText().endsWith(QStringLiteral("\nBuffer: 2048\n")));
    QCOMPARE(std::filesystem::file_size("/proc/self/exe"), sizeBefore);

    if (::geteuid() == 0) {
        return; // permission bits do not stop root; the case above holds for everyone
    }
    const std::string locked = l.f.dir.File("locked");
    std::filesystem::create_directory(locked);
    const std::string file = locked + "/old.spr";
    QVERIFY(WriteFile(file, "old content"));
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    // With read and search rights alone, the file can be reached, but nothing can be created,
    // renamed or deleted in the folder. So neither writing into the old file nor putting a new one
    // in its place can succeed.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_exec);
    l.f.prompts.dialogAnswers.push_back({Outcome::Chosen, QString::fromStdString(file)});
    l.f.prompts.yesNoAnswers.push_back(true);
    l.Extract();
    QVERIFY(l.f.LogText().endsWith(QStringLiteral("Permission denied.\nBuffer: 2048\n")));
    QCOMPARE(ReadFile(file), std::string("old content"));
}

void ExtractCommandTest::theLoadedArchiveIsNeverDeleted() {
    Loaded l;
    const auto before = ReadFile(l.archive);
    // Three ways to name the same file: the loaded path, one with a ./ step in it, and a symbolic
    // link. A comparison of the path text would catch only the first, so the refusal has to
    // recognise the file itself.
    for (const std::string& spelling :
         {l.archive, l.f.dir.Path() + "/./game.cfs", l.f.dir.File("link.cfs")}) {
        if (spelling == l.f.dir.File("link.cfs")) {
            std::filesystem::create_symlink(l.archive, spelling);
        }
        l.f.prompts.dialogAnswers.push_back({Outcome::Chosen, QString::fromStdString(spelling)});
        l.f.prompts.yesNoAnswers.push_back(true);
        l.Extract();
        QCOMPARE(ReadFile(l.archive), before);
        QVERIFY(l.f.LogText().endsWith(
            QStringLiteral("is the archive being read; a block cannot be extracted onto its own "
                           "archive.\nBuffer: 2048\n")));
    }
    // The link must survive as a link, not be replaced by a file with the block in it.
    QVERIFY(std::filesystem::is_symlink(l.f.dir.File("link.cfs")));
}

void ExtractCommandTest::extractionReadsTheLoadedArchive() {
    Loaded l;
    // Block 2 of this archive is Y, so the result tells which archive was read.
    const std::string other = l.f.WriteArchive(
        "other.cfs", ArchiveBuilder().Add("x", std::string(500, 'X')).Add("y", "Y"));
    // The item carries the path twice: as text to show and as the exact bytes, since a file name
    // need not be valid text.
    Child<QComboBox>(*l.f.window, "cbbPath")
        ->addItem(QString::fromStdString(other), QByteArray::fromStdString(other));
    Child<QComboBox>(*l.f.window, "cbbPath")->setCurrentIndex(1); // chosen but not loaded
    const QString out = l.Out("out.spr");
    l.f.prompts.dialogAnswers.push_back({Outcome::Chosen, out});
    l.Extract();
    QCOMPARE(ReadFile(out.toStdString()), SpriteData);
}

void ExtractCommandTest::realDialogIsQtsOwnWithoutItsOwnOverwriteQuestion() {
    test::TempDir dir;
    const QString existing = QString::fromStdString(dir.File("existing.spr"));
    QVERIFY(WriteFile(existing.toStdString(), "x"));
    QtSaveDialog dialog(nullptr);
    SaveDialogSetup setup;
    setup.title = ExtractCommand::Title;
    setup.directory = QString::fromStdString(dir.Path());
    setup.filters = ExtractCommand::FilterPairs();
    setup.filterIndex = 6;
    setup.fileName = QStringLiteral("existing.spr");
    dialog.Prepare(setup);
    QFileDialog* qt = dialog.Dialog();
    QVERIFY(qt->testOption(QFileDialog::DontUseNativeDialog));
    // Qt's own overwrite question is turned off because the command asks itself; otherwise the
    // user would be asked twice.
    QVERIFY(qt->testOption(QFileDialog::DontConfirmOverwrite));
    QCOMPARE(qt->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(qt->windowTitle(), QStringLiteral("Extract block to file"));
    QCOMPARE(qt->directory().absolutePath(), QString::fromStdString(dir.Path()));
    QCOMPARE(qt->nameFilters().size(), 9);
    // Qt gets only the label of a pair, the part before the bar; the label has the pattern in
    // parentheses, and Qt filters by that.
    QCOMPARE(qt->nameFilters().first(), QStringLiteral("Audio (*.aud)"));
    QCOMPARE(qt->selectedNameFilter(), QStringLiteral("Sprite (*.spr)"));
    // The held path can be read before the dialog is shown; a command whose dialog fails extracts
    // to it.
    QCOMPARE(dialog.Path(), existing);

    // Accept the preset existing file: no question from the dialog itself.
    bool sawOtherBox = false;
    // Show blocks in its own event loop, so what the user would do has to be queued first. After
    // 100 ms the lambda looks for a visible message box and then accepts.
    QTimer::singleShot(100, qt, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(widget) != nullptr && widget->isVisible()) {
                sawOtherBox = true;
            }
        }
        // accept is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(qt, "accept");
    });
    QCOMPARE(dialog.Show(), SaveDialog::Outcome::Chosen);
    QVERIFY(!sawOtherBox);
    QCOMPARE(dialog.Path(), existing);

    // The same dialog is shown a second time, and a cancel leaves the path as it was.
    QTimer::singleShot(100, qt, [&] { qt->reject(); });
    QCOMPARE(dialog.Show(), SaveDialog::Outcome::Cancelled);
    QCOMPARE(dialog.Path(), existing);
}

void ExtractCommandTest::realQuestionHasYesAndNoWithYesDefault() {
    QtPrompts prompts;
    for (const bool pressYes : {true, false}) {
        QString text;
        QString title;
        bool yesDefault = false;
        bool noIcon = false;
        int buttons = 0;
        // AskYesNo blocks until a button is pressed. The lambda runs inside that wait, copies what
        // is to be checked, since the box may be gone afterwards, and then ends the wait with its
        // click.
        QTimer::singleShot(100, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            text = box->text();
            title = box->windowTitle();
            buttons = static_cast<int>(box->buttons().size());
            yesDefault = box->defaultButton() == box->button(QMessageBox::Yes);
            noIcon = box->icon() == QMessageBox::NoIcon;
            box->button(pressYes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        QCOMPARE(prompts.AskYesNo(nullptr, ExtractCommand::Title, Question("/tmp/x.spr")),
                 pressYes);
        QCOMPARE(title, QStringLiteral("Extract block to file"));
        QCOMPARE(text, Question("/tmp/x.spr"));
        QCOMPARE(buttons, 2);
        QVERIFY(yesDefault);
        QVERIFY(noIcon);
    }
}

namespace {

// What the user sees of the real save dialog when it opens.
struct Opened {
    QString directory;
    QString name;
    QString filter;
    // Object name of the widget with the focus, empty when none has it.
    QString focus;
    QSize size;
    bool operator==(const Opened&) const = default;
};

// Shows the dialog once and returns how it looked when it opened. The lambda then changes the
// directory, name, type and size it has recorded and rejects, so a dialog that is used again
// without a full reset shows the leftovers in the next call. The result is filled before Show
// returns.
Opened ShowAndLeave(SaveDialog& dialog, QFileDialog* qt, const QString& away) {
    Opened opened;
    QTimer::singleShot(0, qt, [&] {
        QVERIFY(QTest::qWaitForWindowExposed(qt));
        opened.directory = qt->directory().absolutePath();
        opened.name = qt->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        opened.filter = qt->selectedNameFilter();
        opened.focus = QApplication::focusWidget() != nullptr
                           ? QApplication::focusWidget()->objectName()
                           : QString();
        opened.size = qt->size();
        // The user goes elsewhere, types, picks a type and resizes it.
        qt->setDirectory(away);
        qt->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("x"));
        qt->selectNameFilter(QStringLiteral("All Files (*.*)"));
        qt->resize(qt->size() + QSize(150, 100));
        qt->reject();
    });
    dialog.Show();
    return opened;
}

} // namespace

void ExtractCommandTest::keptDialogOpensAsANewOneWould() {
    // One dialog serves every extract command; each opens as prepared.
    test::TempDir dir;
    const QString away = QString::fromStdString(dir.File("away"));
    QVERIFY(QDir().mkpath(away));
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    SaveDialogSetup setup;
    setup.title = ExtractCommand::Title;
    setup.directory = QString::fromStdString(dir.Path());
    setup.filters = ExtractCommand::FilterPairs();
    setup.filterIndex = 6;
    setup.fileName = QStringLiteral("hero.spr");

    // A dialog used for the first time gives the measure; the kept one must open the same way.
    QtSaveDialog fresh(&owner);
    fresh.Prepare(setup);
    const Opened expected = ShowAndLeave(fresh, fresh.Dialog(), away);
    QCOMPARE(expected.directory, setup.directory);
    QCOMPARE(expected.name, setup.fileName);
    QCOMPARE(expected.filter, QStringLiteral("Sprite (*.spr)"));
    QCOMPARE(expected.focus, QStringLiteral("fileNameEdit"));

    QtPrompts prompts;
    QFileDialog* first = nullptr;
    // Round 0 makes the dialog; rounds 1 and 2 get it back as ShowAndLeave left it, with another
    // folder, the name x, All Files and a larger size. Prepare has to undo all of that.
    for (int command = 0; command < 3; ++command) {
        // The wrapper ends with each round and gives the dialog back, which lets the next round
        // get the same one.
        const std::unique_ptr<SaveDialog> dialog = prompts.NewSaveDialog(&owner);
        auto* qt = static_cast<QtSaveDialog*>(dialog.get())->Dialog();
        if (command == 0) {
            first = qt;
        }
        QCOMPARE(qt, first); // the same dialog
        dialog->Prepare(setup);
        const Opened opened = ShowAndLeave(*dialog, qt, away);
        QCOMPARE(opened.directory, expected.directory);
        QCOMPARE(opened.name, expected.name);
        QCOMPARE(opened.filter, expected.filter);
        QCOMPARE(opened.focus, expected.focus);
        QCOMPARE(opened.size, expected.size);
    }
}

void ExtractCommandTest::keptDialogServesOneRequestAtATime() {
    int made = 0;
    // The factory is called only when the keeper has no dialog to lend for the owner, and made
    // counts the calls.
    KeptFileDialog keeper([&](QWidget* parent) {
        ++made;
        return new QFileDialog(parent);
    });
    QWidget owner;
    QWidget other;
    // QPointer turns null when its dialog is deleted, so the checks can ask about a dialog that
    // may no longer exist.
    QPointer<QFileDialog> kept;
    {
        const KeptFileDialog::Lease first = keeper.Take(&owner);
        kept = first.Dialog();
        // A request while it is out gets one of its own, gone with its lease.
        QPointer<QFileDialog> own;
        {
            // The kept dialog is out on loan, so this lease gets one made for it, which is deleted
            // when the inner scope ends, while the kept one stays.
            const KeptFileDialog::Lease second = keeper.Take(&owner);
            own = second.Dialog();
            QVERIFY(own != kept);
        }
        QVERIFY(own.isNull());
        QVERIFY(!kept.isNull());
    }
    // The lease is a temporary here and ends with the statement, which puts the dialog back and
    // leaves it alive.
    QCOMPARE(keeper.Take(&owner).Dialog(), kept.data());
    QCOMPARE(made, 2);
    // Another owner: a new one kept instead.
    QFileDialog* forOther = keeper.Take(&other).Dialog();
    // One dialog is kept at a time: taking one for another owner deletes the one kept for the
    // first.
    QVERIFY(kept.isNull());
    QCOMPARE(forOther->parentWidget(), &other);
    // Gone with its owner: made again at the next request.
    QPointer<QFileDialog> watched = forOther;
    {
        QWidget shortLived;
        QVERIFY(keeper.Take(&shortLived).Dialog() != nullptr);
        // The second request finds the dialog kept by the first, so watched follows that same
        // dialog. It is a child of shortLived and goes when the scope ends.
        watched = keeper.Take(&shortLived).Dialog();
    }
    QVERIFY(watched.isNull());
    QVERIFY(keeper.Take(&owner).Dialog() != nullptr);
    // The five are the kept one, the extra one for the nested lease, one for other, one for
    // shortLived, and one for owner again.
    QCOMPARE(made, 5);
}

void ExtractCommandTest::presetNameIsAPlainFileName_data() {
    QTest::addColumn<QString>("name"); // the block's cut name
    QTest::addColumn<QString>("preset");
    QTest::newRow("a plain name") << "hero.spr"
                                  << "hero.spr";
    QTest::newRow("a slash") << "sprites/hero.spr"
                             << "sprites_hero.spr";
    QTest::newRow("a backslash") << "sprites\\hero.spr"
                                 << "sprites_hero.spr";
    // The batch's rule: no separator is left, so dots are only part of
    // a name; "." and ".." alone give the block number.
    QTest::newRow("up and out") << "../../etc/hero.spr"
                                << ".._.._etc_hero.spr";
    QTest::newRow("the batch's example") << "../x.spr"
                                         << ".._x.spr";
    QTest::newRow("a leading ..") << "..hero.spr"
                                  << "..hero.spr";
    // The rows that leave no usable name expect 1 because the test passes 1 as the block number.
    QTest::newRow("only ..") << ".."
                             << "1";
    QTest::newRow("only .") << "."
                            << "1";
    QTest::newRow("empty") << ""
                           << "1";
    QTest::newRow("a control character") << "a\tb\x7f.spr"
                                         << "a_b_.spr";
    QTest::newRow("dots inside stay") << "hero..spr"
                                      << "hero..spr";
    QTest::newRow("a leading single dot stays") << ".hero"
                                                << ".hero";
    QTest::newRow("an absolute path") << "/tmp/hero.spr"
                                      << "_tmp_hero.spr";
}

void ExtractCommandTest::presetNameIsAPlainFileName() {
    QFETCH(QString, name);
    QFETCH(QString, preset);
    QCOMPARE(PlainFileName::Of(name, 1), preset);
    // The batch names the block's file the same way.
    QCOMPARE(QString::fromStdString(SafeFileName::Make(name.toStdString(), 1)), preset);

    // The command presets it in the dialog; the filter still follows the
    // row's own name, and the real dialog's path lies in the output folder.
    GuiFixture f;
    ArchiveBuilder builder;
    builder.Add(name.toStdString(), "bytes");
    f.OpenWindow({f.WriteArchive("names.cfs", builder)});
    f.ClickGo();
    Child<BlockListView>(*f.window, "lstFiles")->setCurrentIndex(ModelOf(*f.window)->index(0, 0));
    f.window->mnuExtract_Click(); // cancelled: no answer is scripted
    QCOMPARE(f.prompts.showings.size(), size_t(1));
    const SaveDialogSetup& setup = f.prompts.showings[0].setup;
    QCOMPARE(setup.fileName, preset);
    QCOMPARE(setup.filterIndex, ExtractCommand::FilterIndexFor(name));
    // The load's entry is still the last one: the cancelled command has logged nothing.
    QVERIFY(f.LogText().endsWith(QStringLiteral("1 blocks\n")));

    QtSaveDialog dialog(nullptr);
    dialog.Prepare(setup);
    const QString folder = QDir(setup.directory).absolutePath();
    // With a separator left in the name, the file would lie in another folder than the one set.
    QCOMPARE(QFileInfo(dialog.Path()).absolutePath(), folder);
    QCOMPARE(QFileInfo(dialog.Path()).fileName(), preset);
}

void ExtractCommandTest::wildcardTypeKeepsTheNameAsShown_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");     // chosen by the user
    QTest::addColumn<QString>("expected"); // in the name box afterwards
    QTest::newRow("All Files keeps the suffix") << "sound.aud"
                                                << "All Files (*.*)"
                                                << "sound.aud";
    QTest::newRow("All Files keeps a name without one") << "readme"
                                                        << "All Files (*.*)"
                                                        << "readme";
    QTest::newRow("a plain type shows its suffix") << "sound.aud"
                                                   << "Text (*.txt)"
                                                   << "sound.txt";
}

void ExtractCommandTest::wildcardTypeKeepsTheNameAsShown() {
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(QString, expected);
    // All Files has *.* as its pattern, whose suffix is itself a wildcard and cannot be put on a
    // name; a type such as *.txt has a real one.
    QVERIFY(SaveNameKeeper::HasWildcardSuffix(QStringLiteral("All Files (*.*)")));
    QVERIFY(!SaveNameKeeper::HasWildcardSuffix(QStringLiteral("Text (*.txt)")));

    test::TempDir dir;
    QtSaveDialog dialog(nullptr);
    SaveDialogSetup setup;
    setup.title = ExtractCommand::Title;
    setup.directory = QString::fromStdString(dir.Path());
    setup.filters = ExtractCommand::FilterPairs();
    // For sound.aud the dialog opens on Audio, index 1, so choosing a type below is a change;
    // readme opens on All Files already.
    setup.filterIndex = ExtractCommand::FilterIndexFor(name);
    setup.fileName = name;
    dialog.Prepare(setup);
    QFileDialog* qt = dialog.Dialog();
    auto* types = qt->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    auto* nameBox = qt->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(types != nullptr && nameBox != nullptr);
    QCOMPARE(nameBox->text(), name);
    // As the user picks it: the list's own activation of the entry.
    const int index = types->findText(type);
    QVERIFY(index >= 0);
    // setCurrentIndex alone does not send activated, which Qt sends only for a choice by the user.
    // The test therefore sends both signals itself, as the dialog reacts to such a choice.
    types->setCurrentIndex(index);
    emit types->activated(index);
    emit types->textActivated(type);
    QCOMPARE(nameBox->text(), expected);

    QTimer::singleShot(100, qt, [&] { QMetaObject::invokeMethod(qt, "accept"); });
    QCOMPARE(dialog.Show(), SaveDialog::Outcome::Chosen);
    // The accepted path must match the name box: readme stays readme, without a suffix added on
    // the way out.
    QCOMPARE(QFileInfo(dialog.Path()).fileName(), expected);
}

QTEST_MAIN(ExtractCommandTest)
#include "ExtractCommandTest.moc"
