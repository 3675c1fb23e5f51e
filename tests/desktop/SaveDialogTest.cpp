// The real save dialog, used by real keys and clicks: the file written has
// exactly the name the name box shows when the user saves, whatever file
// type is chosen; a type whose pattern is a wildcard never changes the name.

#include "DesktopFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

using namespace korvex;
using korvex::ArchiveBuilder;
using korvex::test::DesktopFixture;
using korvex::test::DesktopUser;

namespace {

// Each data row drives one full extraction through the real user interface: load an archive,
// select an entry, open the save dialog from the popup, optionally choose a file type or type a
// name, then save. The steps run inside one callback given to the fixture's Run, where keys and
// clicks go through u.x and widget state is read through Gui or UntilGui. Each step waits for its
// visible result before the next input is sent, and a failed wait ends the run with false. The
// name read just before saving is then compared with the files found on disk and with the expected
// name.
const QString Done = QStringLiteral("--- Done ---------------");

// Null when no window is active or the active one is not a QFileDialog, for example while the main
// window still has the focus, so callers poll it or check it first.
QFileDialog* ActiveDialog() {
    return qobject_cast<QFileDialog*>(QApplication::activeWindow());
}

} // namespace

class SaveDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs this with the test by the _data suffix; renaming one without the other leaves
    // the test without its rows.
    void savesTheNameAsShown_data();
    void savesTheNameAsShown();
};

void SaveDialogTest::savesTheNameAsShown_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("fileType"); // chosen in the type box, empty: as preselected
    QTest::addColumn<QString>("typed");    // typed into the name box, empty: the preset
    QTest::addColumn<QString>("expected"); // the name the box shows and the file gets

    QTest::newRow("All Files keeps the name") << 0 << "All Files (*.*)"
                                              << ""
                                              << "sound.aud";
    QTest::newRow("All Files keeps a name without a dot") << 1 << "All Files (*.*)"
                                                          << ""
                                                          << "readme";
    // With an empty file type the type box is never opened, so this row covers the type the dialog
    // preselects.
    QTest::newRow("a typed name gets no suffix") << 0 << ""
                                                 << "plain"
                                                 << "plain";
    QTest::newRow("All Files, a typed name gets no suffix") << 0 << "All Files (*.*)"
                                                            << "plain"
                                                            << "plain";
    // The counterpart to the wildcard rows: a type with a real suffix does change the name, here
    // sound.aud to sound.txt.
    QTest::newRow("Text rewrites the shown name") << 0 << "Text (*.txt)"
                                                  << ""
                                                  << "sound.txt";
}

void SaveDialogTest::savesTheNameAsShown() {
    QFETCH(int, row);
    QFETCH(QString, fileType);
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    DesktopFixture f;
    ArchiveBuilder builder;
    builder.Add("sound.aud", "audio-bytes").Add("readme", "text-bytes");
    DesktopFixture::AddFiller(builder);
    QVERIFY2(f.OpenWindow({f.WriteArchive("game.cfs", builder)}), qPrintable(f.Failure()));
    const QString output = QString::fromStdString(f.dir.Path()) + QStringLiteral("/out");
    QVERIFY(QDir().mkpath(output));
    f.settings.OutputDir = QFile::encodeName(output).toStdString();

    // Filled inside the callback, since the dialog's name box can no longer be asked once the save
    // has gone through.
    QString shown;
    const uintptr_t mainId = f.window->winId();
    const bool ok = f.Run([&](DesktopUser& u) {
        u.x.Key("space"); // "Go"
        if (!u.UntilGui([&] { return f.LogEntries(QStringLiteral("--- File info")) == 1; },
                        "no load", 60000)) {
            return false;
        }
        // Both views of the focus must agree, the X server's and Qt's, before keys are sent;
        // otherwise Home and Down could go to another window or widget.
        if (!u.Until(
                [&] {
                    return u.x.FocusedWindow() == mainId && u.Gui([&] {
                        return QApplication::activeWindow() == f.window.get() &&
                               QApplication::focusWidget() == f.List();
                    });
                },
                "the load did not end with the focus on the list")) {
            return false;
        }
        // Select the row and open the popup from the keyboard.
        u.x.Key("Home");
        // Home puts the selection on row 0, so row 1 takes exactly one Down.
        for (int i = 0; i < row; ++i) {
            u.x.Key("Down");
        }
        if (!u.UntilGui([&] { return f.CurrentRow() == row; }, "the keys selected no row")) {
            return false;
        }
        u.x.Key("Menu");
        if (!u.UntilGui([] { return QApplication::activePopupWidget() != nullptr; }, "no popup")) {
            return false;
        }
        u.x.Key("Return");
        if (!u.UntilGui([] { return ActiveDialog() != nullptr; }, "no active save dialog")) {
            return false;
        }
        // Where the user sees it: it is centred again once its frame is known.
        const uintptr_t dialog =
            u.Gui([] { return static_cast<uintptr_t>(ActiveDialog()->winId()); });
        // A frame that differs from the previous reading resets the count to 0, so 20 further
        // equal readings are needed after the last move. Clicking earlier could miss, as the
        // positions would be stale.
        QRect last;
        int still = 0;
        if (!u.Until(
                [&] {
                    const QRect frame = u.x.FrameRect(dialog);
                    still = frame == last ? still + 1 : 0;
                    last = frame;
                    return still >= 20; // unchanged for 200 ms
                },
                "the save dialog did not settle")) {
            return false;
        }
        if (!fileType.isEmpty()) {
            // Open the type box with the mouse, pick the type with the keys.
            const auto [box, index] = u.Gui([&] {
                QComboBox* types = ActiveDialog()->findChild<QComboBox*>("fileTypeCombo");
                return std::pair{types ? DesktopFixture::Global(types) : QPoint(),
                                 types ? types->findText(fileType) : -1};
            });
            if (index < 0) {
                return u.Fail("the type box has no " + fileType);
            }
            u.x.Click(box);
            if (!u.UntilGui([] { return QApplication::activePopupWidget() != nullptr; },
                            "the type box did not open")) {
                return false;
            }
            // Starting from the first entry makes the number of Downs equal to the index,
            // whichever type was preselected.
            u.x.Key("Home");
            for (int i = 0; i < index; ++i) {
                u.x.Key("Down");
            }
            u.x.Key("Return");
            if (!u.UntilGui(
                    [&] {
                        // The dialog is looked up anew on each poll and may be null for a moment
                        // while the active window changes.
                        QComboBox* types =
                            ActiveDialog() != nullptr
                                ? ActiveDialog()->findChild<QComboBox*>("fileTypeCombo")
                                : nullptr;
                        return QApplication::activePopupWidget() == nullptr && types != nullptr &&
                               types->currentText() == fileType;
                    },
                    "the type was not chosen")) {
                return false;
            }
            // The dialog lists the folder anew for the type, in the background.
            u.Pause(500);
        }
        // Dereferences without checks, so call it only through Gui and while the save dialog is
        // the active window.
        const auto nameShown = [] {
            return ActiveDialog()->findChild<QLineEdit*>("fileNameEdit")->text();
        };
        if (!typed.isEmpty()) {
            const QPoint nameBox = u.Gui([] {
                return DesktopFixture::Global(
                    ActiveDialog()->findChild<QLineEdit*>("fileNameEdit"));
            });
            u.x.Click(nameBox);
            u.Pause(300);
            // BackSpace deletes to the left, so the cursor must be at the end. The length is read
            // once before the loop: sound.aud takes 9 presses.
            u.x.Key("End");
            // At a typist's pace: the dialog's completer acts on every key.
            for (qsizetype i = u.Gui(nameShown).size(); i > 0; --i) {
                u.x.Key("BackSpace");
                u.Pause(40);
            }
            for (const QChar c : typed) {
                // Characters go out one at a time as Latin-1, so a typed name in the table must
                // stay within that set.
                u.x.Type(QString(c).toLatin1().constData());
                u.Pause(40);
            }
            if (!u.Until([&] { return u.Gui(nameShown) == typed; }, "typing")) {
                return u.Fail("the name box shows " + u.Gui(nameShown) + " after typing " + typed);
            }
        }
        u.Pause(100);
        shown = u.Gui(nameShown);
        u.x.Key("Return"); // Save
        // Waiting for the closing log entry ensures the folder is listed only after the extraction
        // has ended.
        return u.UntilGui([&] { return f.LogEntries(Done) == 1; },
                          "no extraction; the log: " + u.Gui([&] { return f.LogText(); }));
    });
    QVERIFY2(ok, qPrintable(f.Failure()));
    // Hidden files are listed too, so a stray file whose name starts with a dot also fails the
    // comparison.
    const QStringList written = QDir(output).entryList(QDir::Files | QDir::Hidden);
    // Comparing whole lists demands exactly one file, under the shown name; the next check ties
    // that name to the table.
    QCOMPARE(written, QStringList{shown});
    QCOMPARE(shown, expected);
}

QTEST_MAIN(SaveDialogTest)
#include "SaveDialogTest.moc"
