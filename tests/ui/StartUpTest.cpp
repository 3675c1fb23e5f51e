/*
 * Runs StartUp against a temporary folder holding no korvex.ini, a valid one or an unreadable one,
 * and checks the window returned, the settings filled in and the messages shown. FakePrompts
 * records critical messages instead of showing them, so the failure case can read their text.
 */
#include "Child.h"
#include "FakePrompts.h"

#include "ArchiveBuilder.h"
#include "FileBytes.h"
#include "TempDir.h"

#include "app/StartUp.h"
#include "ui/windows/frmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <filesystem>

using namespace korvex;
using korvex::test::Child;
using korvex::test::ModelOf;

class StartUpTest : public QObject {
    Q_OBJECT
private slots:
    void missingSettingsFileIsWrittenAndTheWindowOpens();
    void settingsAreReadIntoThePathList();
    void failureShowsTheMessageAndNoWindow();
};

void StartUpTest::missingSettingsFileIsWrittenAndTheWindowOpens() {
    test::TempDir dir;
    Settings settings;
    test::FakePrompts prompts;
    // The window is declared last and so destroyed first, while settings and prompts still exist.
    const std::unique_ptr<frmMain> window = StartUp(dir.Path(), settings, prompts);
    QVERIFY(window != nullptr);
    QVERIFY(window->isVisible());
    QVERIFY(prompts.criticalTexts.isEmpty());
    QVERIFY(std::filesystem::is_regular_file(dir.File("korvex.ini")));
    QCOMPARE(Child<QComboBox>(*window, "cbbPath")->count(), 2);
    QCOMPARE(Child<QComboBox>(*window, "cbbPath")->currentText(),
             QStringLiteral("d:\\data\\disk1.cfs"));
    QCOMPARE(settings.OutputDir, std::string("C:\\"));
    window->close();
}

void StartUpTest::settingsAreReadIntoThePathList() {
    test::TempDir dir;
    // The numbers 1 and 7 leave a gap, which must not produce empty entries: path7 becomes item 1.
    // No output folder is given, so OutputDir falls back to the start folder, and the negative
    // buffer is kept as read.
    QVERIFY(
        WriteFile(dir.File("korvex.ini"), "path1=/x/one.cfs\r\npath7=/x/two.cfs\r\nbuffer=-3\r\n"));
    Settings settings;
    test::FakePrompts prompts;
    const std::unique_ptr<frmMain> window = StartUp(dir.Path(), settings, prompts);
    QVERIFY(window != nullptr);
    QCOMPARE(Child<QComboBox>(*window, "cbbPath")->count(), 2);
    QCOMPARE(Child<QComboBox>(*window, "cbbPath")->itemText(1), QStringLiteral("/x/two.cfs"));
    QCOMPARE(settings.BufferSize, -3);
    QCOMPARE(settings.OutputDir, dir.Path());
    window->close();
}

void StartUpTest::failureShowsTheMessageAndNoWindow() {
    test::TempDir dir;
    // A directory under the settings file's name exists but cannot be read as a file, which forces
    // the error without relying on permissions.
    std::filesystem::create_directory(dir.File("korvex.ini"));
    Settings settings;
    test::FakePrompts prompts;
    const std::unique_ptr<frmMain> window = StartUp(dir.Path(), settings, prompts);
    QVERIFY(window == nullptr);
    QCOMPARE(prompts.criticalTitles, QStringList{"Korvex"});
    // value(0) yields an empty string if no message was recorded, so the checks fail instead of
    // indexing out of range.
    const QString text = prompts.criticalTexts.value(0);
    QVERIFY(text.startsWith(QStringLiteral("Error reading ") +
                            QString::fromStdString(dir.File("korvex.ini")) +
                            QStringLiteral(".\nDescription: ")));
    QVERIFY(text.endsWith(
        QStringLiteral("\nRemove the file and run this executable again to re-generate it.")));
    // A null result alone would not rule out a window left on screen.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        QVERIFY(!widget->isVisible());
    }
}

QTEST_MAIN(StartUpTest)
#include "StartUpTest.moc"
