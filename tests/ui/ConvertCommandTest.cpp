/*
 * Drives the main window's convert command end to end and checks what it asks, writes and logs.
 * Each test builds its own loaded window, queues the answers that the recorded prompts will give,
 * and then runs the command from the popup. The answers have to be queued before the command runs,
 * because the dialogs come up inside it. Results are checked against the files on disk, the end of
 * the log and, for successful conversions, what korvex-cli writes for the same block.
 */
#include "Child.h"
#include "GuiFixture.h"

#include "MediaWriters.h"
#include "SmackerWriter.h"

#include "ui/list/BlockListModel.h"
#include "ui/list/BlockListView.h"
#include "ui/windows/frmProcess.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

using namespace korvex;
using korvex::test::Child;
using korvex::test::GuiFixture;
using korvex::test::ModelOf;

using Outcome = korvex::SaveDialog::Outcome;

namespace {

namespace fs = std::filesystem;

// Every file under folder by its path inside it, with its bytes.
std::map<std::string, std::string> FilesUnder(const std::string& folder) {
    // Keys are relative to folder, so the maps of two different roots can be compared directly. A
    // folder that does not exist sets failure and gives an empty map, while a file that cannot be
    // read appears with empty bytes.
    std::map<std::string, std::string> files;
    std::error_code failure;
    for (const auto& entry : fs::recursive_directory_iterator(folder, failure)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), folder).string()] =
                ReadFile(entry.path().string()).value_or("");
        }
    }
    return files;
}

std::string PcxPicture() {
    std::array<uint8_t, 768> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // Wraps at 256: i = 52 gives 260, stored as 4.
        colours[i] = static_cast<uint8_t>(i * 5);
    }
    std::vector<uint8_t> indices(40 * 30);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        // 1200 pixels run through all 256 indices more than four times, so every palette entry is
        // used by the picture.
        indices[i] = static_cast<uint8_t>(i);
    }
    return MediaWriters::Pcx(40, 30, indices, colours);
}

std::string Sound() {
    std::vector<int16_t> samples(3000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Wraps around the signed range: i = 33 gives 32241, i = 34 gives 33218, stored as -32318.
        samples[i] = static_cast<int16_t>(i * 977);
    }
    return MediaWriters::Wav(11025, 2, samples);
}

std::string Palette() {
    std::array<uint8_t, 768> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // Clearing the low two bits leaves multiples of four, which six bits a channel can hold: i
        // = 3 gives 111, kept as 108.
        colours[i] = static_cast<uint8_t>((i * 37) & 0xFC);
    }
    return MediaWriters::VgaPalette(colours);
}

// A window over an archive of one block of each kind, loaded.
struct Loaded {
    // The tests address blocks by row, so the order of the Add calls matters; a new block belongs
    // at the end. Only the cancel test asks for a longer and larger video than the default.
    explicit Loaded(int videoFrames = 9, int width = 64, int height = 48) {
        ArchiveBuilder builder;
        builder.Add("title.pcx", PcxPicture()); // row 0
        builder.Add("speech.aud", Sound());     // row 1
        builder.Add("game.pal", Palette());     // row 2
        builder.Add("intro.smk", SmackerWriter::Write(SmackerWriter::Sample(
                                     width, height, videoFrames, 11025))); // row 3
        builder.Add("readme.txt", "Hello.\r\n");                           // row 4
        builder.Add("hero.spr", std::string(1500, '\x07'));                // row 5
        // A PCX header takes 128 bytes, so 140 keep it and cut the data right after it: the block
        // still looks like a picture but cannot be decoded.
        builder.Add("broken.pcx", PcxPicture().substr(0, 140));            // row 6
        archive = f.WriteArchive("game.cfs", builder);
        f.OpenWindow({archive});
        f.ClickGo();
    }
    // Opens the popup over row, alone selected, and runs the command.
    void Convert(int row) {
        // A failing QVERIFY returns from Convert only; the calling test is marked failed but goes
        // on with its next line.
        QVERIFY(f.RightClickRow(row));
        Child<QAction>(*f.window, "mnuExtractConverted")->trigger();
        f.ClosePopup();
    }
    std::string Out(const std::string& name) const { return f.dir.File(name); }
    // What korvex-cli extract --convert writes for block into a folder of its own.
    std::map<std::string, std::string> CliFiles(int block) const {
        // block counts from 1, unlike the rows: row 3 is block 4. The number in the folder name
        // keeps the output of different blocks apart.
        const std::string out = f.dir.File("cli-" + std::to_string(block));
        // The quotes keep a path with spaces in one argument.
        const std::string command = std::string(KORVEX_CLI) + " extract '" + archive + "' " +
                                    std::to_string(block) + " --convert -o '" + out +
                                    "' >/dev/null 2>&1";
        // Waits for the command to end, so its files are complete when they are read. A run that
        // failed shows as missing files, which the callers' comparisons catch.
        std::system(command.c_str());
        return FilesUnder(out);
    }

    GuiFixture f;
    std::string archive;
};

// Clicks the progress window's Cancel as soon as it is up.
void CancelWhenShown(frmMain& w) {
    // Has to be called before the conversion starts, as Convert returns only when that is over;
    // the timer fires from the events handled meanwhile. The window owns the timer, so it cannot
    // outlive the w it refers to.
    auto* timer = new QTimer(&w);
    QObject::connect(timer, &QTimer::timeout, &w, [&w, timer] {
        if (w.Process()->isVisible()) {
            // Stopped before the click, so that events handled during the click cannot bring a
            // second one. deleteLater is needed because this runs inside the timer's own signal.
            timer->stop();
            timer->deleteLater();
            QTest::mouseClick(Child<QPushButton>(*w.Process(), "cmdCancel"), Qt::LeftButton);
        }
    });
    timer->start(1);
}

} // namespace

class ConvertCommandTest : public QObject {
    Q_OBJECT
private slots:
    void offeredForTheBlocksThatConvertAndOneRowOnly();
    void filesEqualTheCommandLinesConversion();
    void videoGoesToAFramesFolderInTheChosenFolder();
    void anExistingTargetIsAskedAboutAndNoAsksAgain();
    void aFailedDecodeIsLoggedAndLeavesNoFile();
    void cancelLeavesNoFramesAndTheWindowAnswers();
};

void ConvertCommandTest::offeredForTheBlocksThatConvertAndOneRowOnly() {
    Loaded l;
    // Row 6 is offered although its data is cut: the item is enabled for it, and the failure comes
    // only when it is converted.
    const struct {
        int row;
        bool offered;
    } cases[] = {{0, true}, {1, true}, {2, true}, {3, true}, {4, false}, {5, false}, {6, true}};
    for (const auto& c : cases) {
        QVERIFY(l.f.RightClickRow(c.row));
        QVERIFY2(Child<QAction>(*l.f.window, "mnuExtractConverted")->isEnabled() == c.offered,
                 qPrintable(ModelOf(*l.f.window)->Name(c.row)));
        l.f.ClosePopup();
    }
    // The item sits right after "Extract block to file...".
    const QList<QAction*> items = Child<QMenu>(*l.f.window, "mnuMain")->actions();
    QCOMPARE(items.at(1)->objectName(), QStringLiteral("mnuExtractConverted"));
    QCOMPARE(items.at(1)->text(), QStringLiteral("Extract block as PNG/WAV..."));
    // Several rows selected: a conversion is of one block.
    QVERIFY(l.f.RightClickRow(0));
    // Shows the item enabled for one row first, so that the check after selectAll proves the
    // larger selection turned it off.
    QVERIFY(Child<QAction>(*l.f.window, "mnuExtractConverted")->isEnabled());
    l.f.ClosePopup();
    Child<BlockListView>(*l.f.window, "lstFiles")->selectAll();
    QVERIFY(!Child<QAction>(*l.f.window, "mnuExtractConverted")->isEnabled());
}

void ConvertCommandTest::filesEqualTheCommandLinesConversion() {
    Loaded l;
    const struct {
        int row;
        const char* offered; // the name the save dialog offers
        const char* filter;
    } cases[] = {
        {0, "title.png", "PNG picture (*.png)|*.png"},
        {1, "speech.wav", "WAV sound (*.wav)|*.wav"},
        {2, "game.png", "PNG picture (*.png)|*.png"},
    };
    for (const auto& c : cases) {
        // Differs from the offered name, so the file can only land here if the dialog's answer is
        // used and not its preset.
        const std::string out = l.Out(std::string("window-") + c.offered);
        l.f.prompts.dialogAnswers.push_back({Outcome::Chosen, QString::fromStdString(out)});
        const std::size_t showings = l.f.prompts.showings.size();
        l.Convert(c.row);
        // Exactly one more showing: the target is new, so nothing sends the user back to the
        // dialog.
        QCOMPARE(l.f.prompts.showings.size(), showings + 1);
        const SaveDialogSetup& setup = l.f.prompts.showings.back().setup;
        QCOMPARE(setup.fileName, QString::fromLatin1(c.offered));
        QCOMPARE(setup.directory, QString::fromStdString(l.f.dir.Path()));
        QCOMPARE(setup.filters.value(0), QString::fromLatin1(c.filter));
        QCOMPARE(setup.title, QStringLiteral("Extract block as PNG/WAV"));
        const auto cli = l.CliFiles(c.row + 1);
        QCOMPARE(static_cast<int>(cli.size()), 1);
        QCOMPARE(cli.begin()->first, std::string(c.offered));
        // FilesUnder gives empty bytes for an unreadable file, so an empty entry must not count as
        // a match.
        QVERIFY(!cli.begin()->second.empty());
        QVERIFY2(ReadFile(out) == cli.begin()->second, c.offered);
        // The log keeps the lines of earlier cases, so only its end is compared.
        QVERIFY(l.f.LogText().endsWith(QStringLiteral("--- Done ---------------\n") +
                                       QString::fromStdString(out) +
                                       QStringLiteral(" successfully extracted.\n")));
    }
}

void ConvertCommandTest::videoGoesToAFramesFolderInTheChosenFolder() {
    Loaded l;
    const std::string chosen = l.Out("videos");
    fs::create_directory(chosen);
    l.f.prompts.folderAnswers.push_back(QString::fromStdString(chosen));
    l.Convert(3);
    QCOMPARE(static_cast<int>(l.f.prompts.folderShowings.size()), 1);
    QCOMPARE(l.f.prompts.folderShowings[0].title, QStringLiteral("Extract block as PNG/WAV"));
    QCOMPARE(l.f.prompts.folderShowings[0].startFolder, QString::fromStdString(l.f.dir.Path()));
    QVERIFY(l.f.prompts.showings.empty()); // no save dialog
    const auto window = FilesUnder(chosen);
    const auto cli = l.CliFiles(4);
    QCOMPARE(static_cast<int>(window.size()), 10); // nine frames and the sound
    QVERIFY(window.count("intro.frames/000009.png") == 1);
    QVERIFY(window.count("intro.frames/audio.wav") == 1);
    // Equal maps mean the same relative names with the same bytes, and no extra file on either
    // side.
    QVERIFY(window == cli);
    QVERIFY(l.f.LogText().endsWith(QStringLiteral("--- Done ---------------\n") +
                                   QString::fromStdString(chosen + "/intro.frames") +
                                   QStringLiteral(" successfully extracted.\n")));
}

void ConvertCommandTest::anExistingTargetIsAskedAboutAndNoAsksAgain() {
    Loaded l;
    const struct {
        const char* what;
        int row;
        bool folder;
    } cases[] = {{"picture", 0, false}, {"video", 3, true}};
    // Each case runs the command twice on the same target, first answering No and then Yes.
    for (const auto& c : cases) {
        const std::string place = l.Out(std::string("old-") + c.what);
        fs::create_directory(place);
        const std::string target = place + (c.folder ? "/intro.frames" : "/title.png");
        if (c.folder) {
            fs::create_directory(target);
            QVERIFY(WriteFile(target + "/keep.txt", "mine"));
            l.f.prompts.folderAnswers.push_back(QString::fromStdString(place));
        } else {
            QVERIFY(WriteFile(target, "old picture"));
            l.f.prompts.dialogAnswers.push_back({Outcome::Chosen, QString::fromStdString(target)});
        }
        // Counted before the first run: the dialog is shown once before the question and once
        // after No, hence shown + 2 below. Only one answer is queued, so the second showing ends
        // as a cancel.
        const std::size_t shown =
            c.folder ? l.f.prompts.folderShowings.size() : l.f.prompts.showings.size();
        // No: the dialog comes again, and its cancel writes nothing.
        l.f.prompts.yesNoAnswers.push_back(false);
        const QString log = l.f.LogText();
        l.Convert(c.row);
        QCOMPARE(l.f.prompts.questions.size(), 1);
        QCOMPARE(l.f.prompts.questions.back(),
                 QString::fromStdString(target) +
                     QStringLiteral(" already exists.\r\nDo you want to replace it?"));
        QCOMPARE(l.f.LogText(), log);
        QVERIFY(c.folder ? ReadFile(target + "/keep.txt") == std::string("mine")
                         : ReadFile(target) == std::string("old picture"));
        QCOMPARE(c.folder ? l.f.prompts.folderShowings.size() : l.f.prompts.showings.size(),
                 shown + 2);
        // Yes: replaced; a folder is written into, its other files kept.
        if (c.folder) {
            l.f.prompts.folderAnswers.push_back(QString::fromStdString(place));
        } else {
            l.f.prompts.dialogAnswers.push_back({Outcome::Chosen, QString::fromStdString(target)});
        }
        l.f.prompts.yesNoAnswers.push_back(true);
        l.Convert(c.row);
        QVERIFY(l.f.LogText().endsWith(QStringLiteral(" successfully extracted.\n")));
        if (c.folder) {
            QCOMPARE(ReadFile(target + "/keep.txt").value_or(""), std::string("mine"));
            QVERIFY(fs::exists(target + "/000001.png"));
        } else {
            // A PNG file has these letters at bytes 1 to 3; the old text would give "ld " there.
            QCOMPARE(ReadFile(target).value_or("").substr(1, 3), std::string("PNG"));
        }
        // The next case expects exactly one question after its No.
        l.f.prompts.questions.clear();
    }
}

void ConvertCommandTest::aFailedDecodeIsLoggedAndLeavesNoFile() {
    Loaded l;
    const std::string out = l.Out("broken.png");
    l.f.prompts.dialogAnswers.push_back({Outcome::Chosen, QString::fromStdString(out)});
    l.Convert(6);
    QVERIFY(!fs::exists(out));
    const QString log = l.f.LogText();
    // Row 6 is block 7 in the log. The reason after the colon is left open, so the end of the log
    // is checked separately.
    QVERIFY2(log.contains(QStringLiteral("--- Error --------------\nBlock 7: ")), qPrintable(log));
    QVERIFY(log.endsWith(QStringLiteral("\nBuffer: 2048\n")));
}

void ConvertCommandTest::cancelLeavesNoFramesAndTheWindowAnswers() {
    // 1500 frames of 320 by 240 keep the conversion running long enough for the timer to find the
    // progress window and click Cancel.
    Loaded l(1500, 320, 240);
    const std::string chosen = l.Out("videos");
    fs::create_directory(chosen);
    l.f.prompts.folderAnswers.push_back(QString::fromStdString(chosen));
    CancelWhenShown(*l.f.window);
    l.Convert(3);
    QVERIFY(l.f.LogText().endsWith(
        QStringLiteral("--- Error --------------\nExtraction was aborted by user.\n")));
    // Not even an empty intro.frames folder may stay behind.
    QVERIFY(fs::is_empty(chosen));
    // The window is itself again: the next conversion runs.
    l.f.prompts.dialogAnswers.push_back({Outcome::Chosen, QString::fromStdString(l.Out("t.png"))});
    l.Convert(0);
    QVERIFY(fs::exists(l.Out("t.png")));
}

// The Q_OBJECT class is defined in this source file, so its moc file is included after it.
QTEST_MAIN(ConvertCommandTest)
#include "ConvertCommandTest.moc"
