// Short loads and extractions, driven by real keys through the X server:
// afterwards the main window must be Qt's active window and the keyboard must
// still reach the list.

#include "DesktopFixture.h"
#include "EventTrace.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThread>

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

// Where the X server has the keyboard right after one of the program's
// secondary windows that held it is hidden: looked at before the program goes
// on, before the window manager has had time to act on the hiding.
class KeyboardAfterHiding : public QObject {
public:
    explicit KeyboardAfterHiding(const QWidget& main) : main_(main) {
        qApp->installEventFilter(this);
    }

    // One line per hidden window that held the keyboard: its name, and the
    // window with the X focus then, when that is not the main window.
    QStringList Wrong() const { return wrong_; }
    int Looked() const { return looked_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType() || !static_cast<QWidget*>(watched)->isWindow()) {
            return QObject::eventFilter(watched, event);
        }
        auto* window = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::WindowActivate) {
            active_ = window;
        } else if (event->type() == QEvent::Hide && window != &main_ &&
                   window->windowType() != Qt::Popup && active_ == window) {
            // Qt's last active window: it held the keyboard as it went. A
            // dialog is looked after at the end of its closing, once its own
            // handlers of the hiding have run, before the command goes on.
            const QString name = window->objectName();
            if (auto* dialog = qobject_cast<QDialog*>(window)) {
                connect(
                    dialog, &QDialog::finished, this, [this, name] { Look(name); },
                    Qt::SingleShotConnection);
            } else {
                Look(name);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Look(const QString& name) {
        ++looked_;
        const uintptr_t focus = x_.FocusedWindow();
        if (focus != static_cast<uintptr_t>(main_.winId())) {
            wrong_ << QStringLiteral("after %1: X focus 0x%2").arg(name).arg(focus, 0, 16);
        }
    }

    const QWidget& main_;
    korvex::test::XServer x_;
    QPointer<QWidget> active_;
    QStringList wrong_;
    int looked_ = 0;
};

// "Extract block to file..." from the popup of the current row, until the
// save dialog is the active window; where begins each fault's text.
bool OpenTheSaveDialog(DesktopUser& u, const QString& where) {
    u.x.Key("Menu");
    if (!u.UntilGui([] { return QApplication::activePopupWidget() != nullptr; },
                    where + "the menu key opened no popup")) {
        return false;
    }
    u.x.Key("Return");
    return u.UntilGui(
        [] { return qobject_cast<QFileDialog*>(QApplication::activeWindow()) != nullptr; },
        where + "no active save dialog");
}

} // namespace

class FocusTest : public QObject {
    Q_OBJECT
private slots:
    void shortLoadsLeaveTheKeyboardOnTheList();
    void shortExtractionsLeaveTheKeyboardOnTheList();
    void theKeyboardGoesStraightBackToTheMainWindow();
    void keysReachTheListWhileTheHiddenProgressWindowIsShownLate();
};

void FocusTest::shortLoadsLeaveTheKeyboardOnTheList() {
    DesktopFixture f;
    korvex::test::EventTrace trace;
    const std::string path = f.WriteArchive("small.cfs", SmallBlocks(6));
    if (!f.OpenWindow({path})) {
        qInfo().noquote() << "Events while the window opened:\n" << trace.Text();
        QFAIL(qPrintable(f.Failure()));
    }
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
    if (!f.OpenWindow({path})) {
        qInfo().noquote() << "Events while the window opened:\n" << trace.Text();
        QFAIL(qPrintable(f.Failure()));
    }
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
            if (!OpenTheSaveDialog(u, where)) {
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

// The progress window of a long load and the save dialog, closed with
// Return and with Escape: when they go, the server gives the keyboard to the
// main window at once, not to no window until the window manager picks one.
void FocusTest::theKeyboardGoesStraightBackToTheMainWindow() {
    DesktopFixture f;
    korvex::test::EventTrace trace;
    ArchiveBuilder builder = SmallBlocks(3);
    DesktopFixture::AddFiller(builder);
    const std::string path = f.WriteArchive("small.cfs", builder);
    if (!f.OpenWindow({path})) {
        QFAIL(qPrintable(f.Failure()));
    }
    QWidget* list = f.List();
    QWidget* main = f.window.get();
    KeyboardAfterHiding after(*main);
    const auto backOnTheList = [&](DesktopUser& u, const QString& where) {
        return u.UntilGui(
            [&] {
                return QApplication::activeWindow() == main && QApplication::focusWidget() == list;
            },
            where + ": the main window is not active with the focus on the list");
    };
    const bool ok = f.Run([&](DesktopUser& u) {
        u.x.Key("space"); // "Go"
        if (!u.UntilGui([&] { return f.LogEntries(Loaded) == 1; }, "the load did not run", 60000) ||
            !backOnTheList(u, QStringLiteral("the load"))) {
            return false;
        }
        u.x.Key("Home");
        if (!u.UntilGui([&] { return f.CurrentRow() == 0; }, "Home did not select the first row")) {
            return false;
        }
        for (const char* close : {"Return", "Escape"}) {
            const QString where = QStringLiteral("the save dialog closed with %1").arg(close);
            trace.Note(where);
            if (!OpenTheSaveDialog(u, where + QStringLiteral(": "))) {
                return false;
            }
            u.x.Key(close);
            if (!backOnTheList(u, where)) {
                return false;
            }
        }
        return f.LogEntries(Done) == 1 || u.Fail(QStringLiteral("not one extraction"));
    });
    if (!ok || !after.Wrong().isEmpty()) {
        qInfo().noquote() << "Events:\n" << trace.Text();
    }
    QVERIFY2(ok, qPrintable(f.Failure()));
    // The two dialogs at least; the progress window too where the window
    // manager gave it the keyboard.
    QVERIFY2(after.Looked() >= 2, qPrintable(QString::number(after.Looked())));
    QVERIFY2(after.Wrong().isEmpty(), qPrintable(after.Wrong().join(QStringLiteral("; "))));
}

// The window manager carries out a map request of the progress window only
// after a short operation has hidden it again (as a busy one does), and
// gives it the keyboard: a key typed then belongs to the main window.
void FocusTest::keysReachTheListWhileTheHiddenProgressWindowIsShownLate() {
    DesktopFixture f;
    korvex::test::EventTrace trace;
    const std::string path = f.WriteArchive("small.cfs", SmallBlocks(6));
    if (!f.OpenWindow({path})) {
        QFAIL(qPrintable(f.Failure()));
    }
    QWidget* list = f.List();
    QWidget* main = f.window.get();
    int tookTheKeyboard = 0;
    const bool ok = f.Run([&](DesktopUser& u) {
        u.x.Key("space"); // "Go"
        if (!u.UntilGui([&] { return f.LogEntries(Loaded) == 1; }, "the load did not run")) {
            return false;
        }
        const auto progress = u.Gui([] {
            QWidget* window = DesktopFixture::TopLevel("frmProcess");
            return window != nullptr ? static_cast<uintptr_t>(window->winId()) : uintptr_t(0);
        });
        if (progress == 0) {
            return u.Fail(QStringLiteral("no progress window"));
        }
        for (int round = 1; round <= 5; ++round) {
            const QString where = QStringLiteral("round %1: ").arg(round);
            trace.Clear();
            trace.Note(where);
            if (!u.UntilGui(
                    [&] {
                        return QApplication::activeWindow() == main &&
                               QApplication::focusWidget() == list && f.CurrentRow() == 5;
                    },
                    where + "the main window is not active with the focus on the list") ||
                !u.Until(
                    [&] { return u.x.FocusedWindow() == static_cast<uintptr_t>(main->winId()); },
                    where + "the server does not give the main window the keyboard")) {
                return false;
            }
            u.x.RequestMap(progress);
            // As soon as the window manager has given it the keyboard, if it
            // does (and before the program withdraws it again).
            QElapsedTimer clock;
            clock.start();
            while (u.x.FocusedWindow() != progress && clock.elapsed() < 1000) {
                QThread::usleep(200);
            }
            if (u.x.FocusedWindow() == progress) {
                ++tookTheKeyboard;
            }
            trace.Note(QStringLiteral("Up"));
            u.x.Key("Up");
            if (!u.UntilGui([&] { return f.CurrentRow() == 4; },
                            where + "Up did not move the selection") ||
                !u.UntilGui([&] { return !u.x.Viewable(progress); },
                            where + "the progress window stayed")) {
                return false;
            }
            u.x.Key("Down");
            if (!u.UntilGui([&] { return f.CurrentRow() == 5; },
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
    qInfo("the window manager gave the late progress window the keyboard in %d of 5 rounds",
          tookTheKeyboard);
}

QTEST_MAIN(FocusTest)
#include "FocusTest.moc"
