// Short loads and extractions, driven by real keys through the X server:
// afterwards the main window must be Qt's active window and the keyboard must
// still reach the list.

#include "DesktopFixture.h"
#include "EventTrace.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>

using namespace korvex;
using korvex::ArchiveBuilder;
using korvex::test::DesktopFixture;
using korvex::test::DesktopUser;

namespace {

const QString Loaded = QStringLiteral("--- File info loaded ---");
const QString Done = QStringLiteral("--- Done ---------------");
constexpr int Rounds = 30;

ArchiveBuilder SmallBlocks(int count) {
    ArchiveBuilder builder;
    for (int i = 1; i <= count; ++i) {
        builder.Add("small" + std::to_string(100 + i) + ".spr", std::string(64 + i, 's'));
    }
    return builder;
}

} // namespace

class FocusTest : public QObject {
    Q_OBJECT
private slots:
    void shortLoadsLeaveTheKeyboardOnTheList();
    void shortExtractionsLeaveTheKeyboardOnTheList();
};

void FocusTest::shortLoadsLeaveTheKeyboardOnTheList() {
    DesktopFixture f;
    korvex::test::EventTrace trace;
    const std::string path = f.WriteArchive("small.cfs", SmallBlocks(6));
    QVERIFY2(f.OpenWindow({path}), qPrintable(f.Failure()));
    QWidget* go = f.Child<QPushButton>("cmdGo");
    QWidget* list = f.List();
    QWidget* main = f.window.get();
    const bool ok = f.Run([&](DesktopUser& u) {
        for (int round = 1; round <= Rounds; ++round) {
            const QString where = QStringLiteral("load %1: ").arg(round);
            trace.Clear();
            trace.Note(where);
            if (round > 1) {
                u.x.Key("Tab", "Shift_L"); // from the list back to "Go"
            }
            if (!u.UntilGui([&] { return QApplication::focusWidget() == go; },
                            where + "the keyboard did not reach Go")) {
                return false;
            }
            u.x.Key("space");
            if (!u.UntilGui([&] { return f.LogEntries(Loaded) == round; },
                            where + "the load did not run") ||
                !u.UntilGui(
                    [&] {
                        return QApplication::activeWindow() == main &&
                               QApplication::focusWidget() == list && f.CurrentRow() == 5;
                    },
                    where + "the main window is not active with the focus on the list")) {
                return false;
            }
            trace.Note(QStringLiteral("Up"));
            u.x.Key("Up");
            if (!u.UntilGui([&] { return f.CurrentRow() == 4; },
                            where + "Up did not move the selection")) {
                return false;
            }
        }
        return true;
    });
    if (!ok) {
        qInfo().noquote() << "Events of the last round:\n" << trace.Text();
    }
    QVERIFY2(ok, qPrintable(f.Failure()));
}

void FocusTest::shortExtractionsLeaveTheKeyboardOnTheList() {
    DesktopFixture f;
    korvex::test::EventTrace trace;
    ArchiveBuilder builder = SmallBlocks(Rounds + 1);
    DesktopFixture::AddFiller(builder); // after the small rows
    const std::string path = f.WriteArchive("small.cfs", builder);
    QVERIFY2(f.OpenWindow({path}), qPrintable(f.Failure()));
    QWidget* list = f.List();
    QWidget* main = f.window.get();
    const bool ok = f.Run([&](DesktopUser& u) {
        u.x.Key("space"); // "Go"
        if (!u.UntilGui([&] { return f.LogEntries(Loaded) == 1; }, "the load did not run", 60000) ||
            !u.UntilGui([&] { return QApplication::focusWidget() == list; },
                        "the long load did not end on the list")) {
            return false;
        }
        u.x.Key("Home");
        if (!u.UntilGui([&] { return f.CurrentRow() == 0; }, "Home did not select the first row")) {
            return false;
        }
        for (int round = 1; round <= Rounds; ++round) {
            const QString where = QStringLiteral("extraction %1: ").arg(round);
            trace.Clear();
            trace.Note(where);
            u.x.Key("Menu");
            if (!u.UntilGui([] { return QApplication::activePopupWidget() != nullptr; },
                            where + "the menu key opened no popup")) {
                return false;
            }
            u.x.Key("Return"); // "Extract block to file..."
            if (!u.UntilGui(
                    [] {
                        return qobject_cast<QFileDialog*>(QApplication::activeWindow()) != nullptr;
                    },
                    where + "no active save dialog")) {
                return false;
            }
            u.x.Key("Return"); // Save under the preset name
            if (!u.UntilGui([&] { return f.LogEntries(Done) == round; }, where + "no extraction") ||
                !u.UntilGui(
                    [&] {
                        return QApplication::activeWindow() == main &&
                               QApplication::focusWidget() == list && f.CurrentRow() == round - 1;
                    },
                    where + "the main window is not active with the focus on the list")) {
                return false;
            }
            trace.Note(QStringLiteral("Down"));
            u.x.Key("Down");
            if (!u.UntilGui([&] { return f.CurrentRow() == round; },
                            where + "Down did not move the selection")) {
                return false;
            }
        }
        return true;
    });
    if (!ok) {
        qInfo().noquote() << "Events of the last round:\n" << trace.Text();
    }
    QVERIFY2(ok, qPrintable(f.Failure()));
    QVERIFY(QFile::exists(QString::fromStdString(f.dir.File("small101.spr"))));
    QVERIFY(QFile::exists(QString::fromStdString(f.dir.File("small130.spr"))));
}

QTEST_MAIN(FocusTest)
#include "FocusTest.moc"
