// Blocks dragged out of the block list with the real mouse onto another
// program's window arrive there as files with the blocks' bytes, under the
// names an extraction gives them; the keyboard is back on the list after.

#include "DesktopFixture.h"

#include "FileBytes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTest>

#include <optional>

using namespace korvex;
using korvex::ArchiveBuilder;
using korvex::test::DesktopFixture;
using korvex::test::DesktopUser;

namespace {

// Drives a real mouse drag from the main window to a helper process and compares the files that
// land with the archive's own bytes. The test thread builds the archive and goes on handling
// events inside Run, while the script on its own thread sends X input and reaches the widgets and
// the process through Gui. Each step needs the one before: load, helper window up, rows selected,
// drag, drop reported, focus back.
const QString Loaded = QStringLiteral("--- File info loaded ---");

} // namespace

class DragOutTest : public QObject {
    Q_OBJECT
private slots:
    void selectedRowsDroppedOnAnotherProgramArriveAsFiles();
};

void DragOutTest::selectedRowsDroppedOnAnotherProgramArriveAsFiles() {
    DesktopFixture f;
    ArchiveBuilder builder;
    builder.Add("intro.smk", std::string(200000, 'v'))
        .Add("../title.pal", "palette bytes")
        .Add("left.txt", "not dragged");
    const std::string archive = f.WriteArchive("game.cfs", builder);
    ArchiveBuilder::Layout layout;
    builder.Build(&layout);
    const std::string bytes = korvex::ReadFile(archive).value_or("");
    // Block numbers start at 1 and the end offset is exclusive: block(2) is the bytes from
    // dataStarts[1] up to dataEnds[1].
    const auto block = [&](int number) {
        const auto start = static_cast<std::size_t>(layout.dataStarts[number - 1]);
        return bytes.substr(start, static_cast<std::size_t>(layout.dataEnds[number - 1]) - start);
    };
    const QString received = QString::fromStdString(f.dir.File("received"));
    QVERIFY(QDir().mkpath(received));
    QVERIFY2(f.OpenWindow({archive}), qPrintable(f.Failure()));

    // Declared outside the script because it is waited for after Run. It belongs to this thread,
    // so the script starts and reads it through Gui.
    QProcess target;
    const bool ok = f.Run([&](DesktopUser& u) {
        u.x.Key("space"); // "Go"
        if (!u.UntilGui([&] { return f.LogEntries(Loaded) == 1; }, "the load did not run")) {
            return false;
        }
        // The other program's window beside the main window.
        const QRect frame = u.Gui([&] { return f.window->frameGeometry(); });
        const QRect screen = u.x.RootRect();
        // The helper is 320 wide, plus a gap of 20. With the frame's right edge at 1000 and the
        // screen's at 1919, 1340 fits and x is 1020; on a screen ending at 1279, x is 10.
        const int x = frame.right() + 340 < screen.right() ? frame.right() + 20 : 10;
        u.Gui([&] {
            target.start(QStringLiteral(KORVEX_DROP_TARGET),
                         {received, QString::number(x), QString::number(frame.top())});
        });
        QByteArray said;
        if (!u.Until(
                [&] {
                    // Output can come in pieces, so each poll adds to what is there; the newline
                    // shows that the ID is complete.
                    said += u.Gui([&] {
                        target.waitForReadyRead(10);
                        return target.readAllStandardOutput();
                    });
                    return said.contains('\n');
                },
                "the drop target did not show its window", 10000)) {
            return false;
        }
        // "window " is 7 characters: in "window 4194311" the newline follows at 14, which leaves 7
        // digits.
        const uintptr_t window = said.mid(7, said.indexOf('\n') - 7).toULongLong();
        if (!u.x.SyncWithWindowManager() || !u.Until([&] { return u.x.Viewable(window); },
                                                     "the drop target's window is not viewable")) {
            return false;
        }
        const QRect onto = u.x.ClientRect(window);

        // Rows 1 and 2: a click and a Shift+click.
        const QWidget* viewport = u.Gui([&] { return f.List()->viewport(); });
        const auto rowCentre = [&](int row) {
            return u.Gui([&] {
                QAbstractItemView* list = f.List();
                return list->visualRect(list->model()->index(row, 0)).center();
            });
        };
        const std::optional<QPoint> first = u.Aim(viewport, rowCentre(0), "row 1");
        if (!first) {
            return false;
        }
        u.x.Click(*first);
        const std::optional<QPoint> second = u.Aim(viewport, rowCentre(1), "row 2");
        if (!second) {
            return false;
        }
        u.x.Click(*second, 1, "Shift_L");
        if (!u.UntilGui(
                [&] {
                    return f.window->SelectedBlocks() == std::vector<int32_t>{1, 2};
                },
                "rows 1 and 2 are not selected")) {
            return false;
        }

        // Pressed on a selected row, moved in steps onto the other window,
        // released there.
        u.x.MoveTo(*first);
        // Stays down until the pointer is over the helper; Qt begins a drag only once the pressed
        // pointer has moved some distance.
        u.x.Button(1, true);
        const QPoint end = onto.center();
        for (int step = 1; step <= 20; ++step) {
            u.x.MoveTo(*first + (end - *first) * step / 20);
            u.Pause(25);
        }
        // Time for the helper to answer the last move while the button is still down, so that the
        // release counts as a drop.
        u.Pause(300);
        u.x.Button(1, false);

        QByteArray dropped;
        if (!u.Until(
                [&] {
                    dropped += u.Gui([&] {
                        target.waitForReadyRead(10);
                        return target.readAllStandardOutput();
                    });
                    return dropped.contains("dropped");
                },
                "the drop target got no drop", 15000)) {
            return false;
        }
        // The helper counts only copies that succeeded and prints after making them, so 2 means
        // both files are in the folder.
        if (!dropped.contains("dropped 2")) {
            return u.Fail(QStringLiteral("the drop target said: ") + QString::fromUtf8(dropped));
        }
        return u.UntilGui(
            [&] {
                return QApplication::activeWindow() == f.window.get() &&
                       QApplication::focusWidget() == f.List();
            },
            "the keyboard is not back on the list after the drop", 5000);
    });
    // Stands before the check because a failed QVERIFY2 returns at once; the helper gets up to 3 s
    // to end either way.
    target.waitForFinished(3000);
    QVERIFY2(ok, qPrintable(f.Failure()));

    const std::string folder = received.toStdString();
    QCOMPARE(korvex::ReadFile(folder + "/intro.smk").value_or(""), block(1));
    // The slash of "../title.pal" has become an underscore, which keeps the file inside the
    // folder. A missing file reads as empty text and fails the comparison.
    QCOMPARE(korvex::ReadFile(folder + "/.._title.pal").value_or(""), block(2));
    QVERIFY(!QFile::exists(received + QStringLiteral("/left.txt")));
    QVERIFY(f.LogText().contains(QStringLiteral("--- Done")));
}

QTEST_MAIN(DragOutTest)
#include "DragOutTest.moc"
