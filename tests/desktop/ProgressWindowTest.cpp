// The progress window under every window manager: no title-bar buttons;
// minimised or closed by the window manager anyway (from a task bar or a
// pager), it stays or comes back at once with the main window and never
// leaves the program without a usable main window; the next operation shows
// it normally again. The first one of a run is drawn and takes the keyboard;
// mapped by the window manager only after a short operation has hidden it,
// it leaves the screen again and the next one is drawn and takes the
// keyboard; and Escape in the main window cancels as Cancel does.

#include "DesktopFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>

#include <atomic>
#include <memory>

using namespace korvex;
using korvex::ArchiveBuilder;
using korvex::test::DesktopFixture;
using korvex::test::DesktopUser;
using korvex::test::XServer;

namespace {

const QString Done = QStringLiteral("--- Done ---------------");
const QString Error = QStringLiteral("--- Error --------------");

// A main window over one large block that takes a few seconds to extract in
// pieces of 64 bytes, and many small ones so that the load lasts long enough
// for the window manager to activate the progress window.
struct LongExtraction {
    // filler one-byte blocks after the large one: with few, the load is a
    // short operation.
    explicit LongExtraction(int filler = 150000) {
        ArchiveBuilder builder;
        ArchiveBuilder::Block big;
        big.name = "ending.smk";
        big.generatedSize = 48 * 1024 * 1024;
        builder.Add(big);
        DesktopFixture::AddFiller(builder, filler);
        f.settings.BufferSize = 64;
        ready = f.OpenWindow({f.WriteArchive("long.cfs", builder)});
        if (ready) {
            mainId = f.window->winId();
        }
    }

    // "Go", then Home to the large block, with the focus on the list.
    bool Load(DesktopUser& u) {
        u.x.Key("space");
        if (!u.UntilGui([&] { return f.LogEntries(QStringLiteral("--- File info")) == 1; },
                        "the load did not run", 60000) ||
            !u.UntilGui([&] { return QApplication::focusWidget() == f.List(); },
                        "the load did not end on the list")) {
            return false;
        }
        u.x.Key("Home");
        return u.UntilGui([&] { return f.CurrentRow() == 0; }, "Home did not select the block");
    }
    // The menu key, "Extract block to file...", Save under the preset name,
    // and Yes when the file exists already.
    bool Start(DesktopUser& u, bool replace) {
        u.x.Key("Menu");
        if (!u.UntilGui([] { return QApplication::activePopupWidget() != nullptr; },
                        "the menu key opened no popup")) {
            return false;
        }
        u.x.Key("Return");
        if (!u.UntilGui([] { return qobject_cast<QFileDialog*>(QApplication::activeWindow()); },
                        "no active save dialog")) {
            return false;
        }
        u.x.Key("Return");
        if (replace) {
            if (!u.UntilGui([] { return qobject_cast<QMessageBox*>(QApplication::activeWindow()); },
                            "no replace question")) {
                return false;
            }
            u.x.Key("Return"); // Yes
        }
        return true;
    }
    bool Finished(DesktopUser& u, int count) {
        return u.UntilGui([&] { return f.LogEntries(Done) == count; },
                          QStringLiteral("extraction %1 did not end").arg(count), 90000);
    }
    // The progress window's X window while Qt shows it, else 0.
    uintptr_t ShownProgress(DesktopUser& u) {
        return u.Gui([] {
            QWidget* p = DesktopFixture::TopLevel("frmProcess");
            return p != nullptr && p->isVisible() ? static_cast<uintptr_t>(p->winId())
                                                  : uintptr_t(0);
        });
    }
    // Shown by Qt, mapped by the server, managed by the window manager.
    bool ProgressOnScreen(DesktopUser& u, uintptr_t id) {
        return id != 0 && u.x.Viewable(id) && u.x.StateOf(id) == XServer::WmState::Normal;
    }
    // Waits until the progress window is on screen; id is its X window.
    bool WaitForProgress(DesktopUser& u, uintptr_t& id) {
        return u.Until(
            [&] {
                id = ShownProgress(u);
                return ProgressOnScreen(u, id);
            },
            "the progress window did not reach the screen");
    }
    // The main window on screen, Qt's active window, the list with the focus,
    // and the menu key opens the popup there.
    bool MainUsable(DesktopUser& u, const QString& when) {
        if (!u.Until(
                [&] {
                    return u.x.StateOf(mainId) == XServer::WmState::Normal &&
                           u.x.Viewable(mainId) && u.Gui([&] {
                               return QApplication::activeWindow() == f.window.get() &&
                                      QApplication::focusWidget() == f.List();
                           });
                },
                when + QStringLiteral(": the main window is not usable (its WM_STATE %1)")
                           .arg(static_cast<int>(u.x.StateOf(mainId))))) {
            return false;
        }
        u.x.Key("Menu");
        if (!u.UntilGui([] { return QApplication::activePopupWidget() != nullptr; },
                        when + ": the menu key opened no popup")) {
            return false;
        }
        u.x.Key("Escape");
        return u.UntilGui([] { return QApplication::activePopupWidget() == nullptr; },
                          when + ": Escape did not close the popup");
    }

    // Whether the operation still runs.
    bool Running(DesktopUser& u) {
        return u.Gui([&] { return f.LogEntries(Done) + f.LogEntries(Error) == 0; });
    }

    DesktopFixture f;
    bool ready = false;
    uintptr_t mainId = 0;
};

// Whether the window is on screen: mapped by the server, Normal for the
// window manager.
bool Shown(DesktopUser& u, uintptr_t id) {
    return id != 0 && u.x.Viewable(id) && u.x.StateOf(id) == XServer::WmState::Normal;
}

} // namespace

class ProgressWindowTest : public QObject {
    Q_OBJECT
private slots:
    void titleBarOffersNoButtons();
    void minimisedItComesBackAtOnceWithTheMainWindow();
    void nextOperationShowsItNormallyAndOutOfTheTaskBar();
    void closedByTheWindowManagerItStaysUntilTheOperationEnds();
    void escapeInTheMainWindowCancels();
    void firstOfARunIsDrawnAndTakesTheKeyboard();
    void mappedLateAfterAShortOperationItGoesAndTheNextIsDrawn();
};

void ProgressWindowTest::titleBarOffersNoButtons() {
    LongExtraction e;
    QVERIFY2(e.ready, qPrintable(e.f.Failure()));
    const bool ok = e.f.Run([&](DesktopUser& u) {
        uintptr_t progress = 0;
        if (!e.Load(u) || !e.Start(u, false) || !e.WaitForProgress(u, progress)) {
            return false;
        }
        // flags, functions, decorations: both fields given, the functions
        // only "move", the decorations a border and a title.
        const std::vector<long> hints = u.x.Items(progress, "_MOTIF_WM_HINTS", "_MOTIF_WM_HINTS");
        if (hints.size() < 3 || (hints[0] & 3) != 3 || hints[1] != 4 || (hints[2] & ~0xa) != 0) {
            QStringList items;
            for (const long item : hints) {
                items << QString::number(item);
            }
            return u.Fail(
                QStringLiteral("the Motif hints are [%1], expected [3, 4, 10 or less, ...]")
                    .arg(items.join(QStringLiteral(", "))));
        }
        // What the window manager then offers on it, where it says and where
        // it follows the hints: openbox keeps minimise and close whatever the
        // Motif functions say, xfwm4 keeps close (for both, the window comes
        // back, or stays: the other tests).
        const QString manager = u.x.WindowManager();
        if (u.x.HasAllowedActions(progress)) {
            struct Action {
                const char* name;
                bool kept;
            };
            const bool openbox = manager == QLatin1String("Openbox");
            const bool xfwm4 = manager == QLatin1String("Xfwm4");
            for (const Action& action : {Action{"_NET_WM_ACTION_MINIMIZE", openbox},
                                         Action{"_NET_WM_ACTION_MAXIMIZE_HORZ", false},
                                         Action{"_NET_WM_ACTION_MAXIMIZE_VERT", false},
                                         Action{"_NET_WM_ACTION_CLOSE", openbox || xfwm4},
                                         Action{"_NET_WM_ACTION_RESIZE", false}}) {
                if (!action.kept && u.x.Allows(progress, action.name)) {
                    return u.Fail(manager + QStringLiteral(" allows %1 on the progress window")
                                                .arg(QLatin1String(action.name)));
                }
            }
        }
        return e.Finished(u, 1);
    });
    QVERIFY2(ok, qPrintable(e.f.Failure()));
}

void ProgressWindowTest::minimisedItComesBackAtOnceWithTheMainWindow() {
    LongExtraction e;
    QVERIFY2(e.ready, qPrintable(e.f.Failure()));
    const bool ok = e.f.Run([&](DesktopUser& u) {
        uintptr_t progress = 0;
        if (!e.Load(u) || !e.Start(u, false) || !e.WaitForProgress(u, progress)) {
            return false;
        }
        // From a task bar: window managers that draw no minimise button may
        // still carry it out, and take the main window along.
        u.x.RequestIconify(progress);
        u.Pause(200);
        if (!u.Until([&] { return Shown(u, progress) && Shown(u, e.mainId); },
                     QStringLiteral("after a minimise request, the progress window (WM_STATE %1) "
                                    "and the main window (WM_STATE %2) are not both on screen")
                         .arg(static_cast<int>(u.x.StateOf(progress)))
                         .arg(static_cast<int>(u.x.StateOf(e.mainId))),
                     2000)) {
            return false;
        }
        if (!e.Running(u)) {
            return u.Fail("the extraction ended before the progress window came back; "
                          "the block is too small for this machine");
        }
        return e.Finished(u, 1) && e.MainUsable(u, "after the operation");
    });
    QVERIFY2(ok, qPrintable(e.f.Failure()));
}

void ProgressWindowTest::nextOperationShowsItNormallyAndOutOfTheTaskBar() {
    LongExtraction e;
    QVERIFY2(e.ready, qPrintable(e.f.Failure()));
    const bool ok = e.f.Run([&](DesktopUser& u) {
        uintptr_t progress = 0;
        if (!e.Load(u) || !e.Start(u, false) || !e.WaitForProgress(u, progress)) {
            return false;
        }
        u.x.RequestIconify(progress);
        u.Pause(300);
        if (!e.Finished(u, 1)) {
            return false;
        }
        // As a user would from a task bar, should the main window be gone.
        u.x.RequestActivate(e.mainId);
        if (!e.MainUsable(u, "after the first operation") || !e.Start(u, true)) {
            return false;
        }
        // The next operation: on screen, never minimised, not in the task bar.
        int samples = 0;
        bool onScreen = false;
        QString fault;
        while (fault.isEmpty() && u.Gui([&] { return e.f.LogEntries(Done); }) < 2) {
            const uintptr_t id = e.ShownProgress(u);
            if (id != 0) {
                ++samples;
                const bool minimised = u.Gui([] {
                    QWidget* p = DesktopFixture::TopLevel("frmProcess");
                    return p != nullptr && p->isMinimized();
                });
                const XServer::WmState state = u.x.StateOf(id);
                if (minimised || state == XServer::WmState::Iconic) {
                    fault = QStringLiteral("the progress window is shown minimised (WM_STATE %1)")
                                .arg(static_cast<int>(state));
                } else if (state == XServer::WmState::Normal) {
                    onScreen = onScreen || u.x.Viewable(id);
                    if (!u.x.HasNetState(id, "_NET_WM_STATE_SKIP_TASKBAR")) {
                        fault = QStringLiteral("the progress window has no "
                                               "_NET_WM_STATE_SKIP_TASKBAR");
                    }
                }
            }
            u.Pause(10);
        }
        if (!fault.isEmpty()) {
            return u.Fail(QStringLiteral("next operation, sample %1: ").arg(samples) + fault);
        }
        if (!onScreen) {
            return u.Fail("the progress window of the next operation never reached the screen");
        }
        return e.MainUsable(u, "after the next operation");
    });
    QVERIFY2(ok, qPrintable(e.f.Failure()));
}

namespace {

// Notes a close event of the window it watches.
class CloseWatcher : public QObject {
public:
    CloseWatcher(std::shared_ptr<std::atomic<bool>> closed, QObject* parent)
        : QObject(parent), closed_(std::move(closed)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            closed_->store(true);
        }
        return false;
    }

private:
    std::shared_ptr<std::atomic<bool>> closed_;
};

} // namespace

void ProgressWindowTest::closedByTheWindowManagerItStaysUntilTheOperationEnds() {
    LongExtraction e;
    QVERIFY2(e.ready, qPrintable(e.f.Failure()));
    const bool ok = e.f.Run([&](DesktopUser& u) {
        uintptr_t progress = 0;
        if (!e.Load(u) || !e.Start(u, false) || !e.WaitForProgress(u, progress)) {
            return false;
        }
        // The close reaches the window as a close event; the watcher sees it
        // before the window turns it down.
        auto closed = std::make_shared<std::atomic<bool>>(false);
        const bool watching = u.Gui([&] {
            QWidget* window = DesktopFixture::TopLevel("frmProcess");
            if (window == nullptr) {
                return false;
            }
            window->installEventFilter(new CloseWatcher(closed, window));
            return true;
        });
        if (!watching) {
            return u.Fail("no progress window to watch");
        }
        u.x.RequestClose(progress); // its close button
        if (!u.Until([&] { return closed->load(); },
                     "the window manager's close never reached the progress window")) {
            return false;
        }
        if (u.Gui([&] { return e.f.LogEntries(Done); }) != 0) {
            return u.Fail("the extraction ended before the window manager's close reached the "
                          "progress window; the block is too small for this machine");
        }
        if (!e.ProgressOnScreen(u, e.ShownProgress(u))) {
            return u.Fail("the window manager's close took the progress window off the screen "
                          "during the operation");
        }
        return e.Finished(u, 1) && e.MainUsable(u, "after the operation");
    });
    QVERIFY2(ok, qPrintable(e.f.Failure()));
}

void ProgressWindowTest::escapeInTheMainWindowCancels() {
    LongExtraction e;
    QVERIFY2(e.ready, qPrintable(e.f.Failure()));
    const bool ok = e.f.Run([&](DesktopUser& u) {
        uintptr_t progress = 0;
        if (!e.Load(u) || !e.Start(u, false) || !e.WaitForProgress(u, progress)) {
            return false;
        }
        // A click into the main window's log gives it the keyboard.
        QWidget* log = e.f.Child<QWidget>("txtLog");
        QElapsedTimer clock;
        clock.start();
        u.x.Click(u.Gui([&] { return DesktopFixture::Global(log); }));
        if (!u.Until([&] { return u.x.FocusedWindow() == e.mainId; },
                     "a click did not give the main window the keyboard")) {
            return false;
        }
        // Qt may learn of it only later (under mutter, not before the
        // operation ends): Escape counts where the server sends it.
        if (!e.Running(u)) {
            return u.Fail(QStringLiteral("the extraction ended before Escape (the click took "
                                         "%1 ms); the block is too small")
                              .arg(clock.elapsed()));
        }
        u.x.Key("Escape");
        if (!u.UntilGui([&] { return e.f.LogEntries(Error) == 1; },
                        "Escape in the main window did not cancel the extraction", 3000)) {
            return false;
        }
        if (u.Gui([&] { return e.f.LogEntries(Done); }) != 0) {
            return u.Fail("the extraction ended as done, not cancelled");
        }
        // The keyboard stays where the click put it.
        return u.UntilGui(
            [&] {
                return u.x.FocusedWindow() == e.mainId &&
                       QApplication::activeWindow() == e.f.window.get() &&
                       QApplication::focusWidget() == log;
            },
            "after the cancel the keyboard is no longer in the log");
    });
    QVERIFY2(ok, qPrintable(e.f.Failure()));
}

void ProgressWindowTest::firstOfARunIsDrawnAndTakesTheKeyboard() {
    // A load long enough to look at the run's first progress window.
    DesktopFixture f;
    ArchiveBuilder builder;
    DesktopFixture::AddFiller(builder, 1000000);
    QVERIFY2(f.OpenWindow({f.WriteArchive("first.cfs", builder)}), qPrintable(f.Failure()));
    const bool ok = f.Run([&](DesktopUser& u) {
        u.x.Key("space");
        uintptr_t progress = 0;
        QWidget* window = nullptr;
        if (!u.Until(
                [&] {
                    window = u.Gui([] {
                        QWidget* p = DesktopFixture::TopLevel("frmProcess");
                        return p != nullptr && p->isVisible() ? p : nullptr;
                    });
                    progress = window != nullptr ? u.Gui([&] { return window->winId(); }) : 0;
                    return Shown(u, progress);
                },
                "the first progress window did not reach the screen")) {
            return false;
        }
        if (!u.Until([&] { return u.x.FocusedWindow() == progress; },
                     "the first progress window did not get the keyboard", 2000)) {
            return false;
        }
        // Drawn: the screen shows the window's light background beside the
        // bar, not the black of a window never painted.
        const QPoint corner = u.Gui([&] { return window->mapToGlobal(QPoint(2, 2)); });
        if (!u.Until([&] { return u.x.PixelAt(corner) != 0; },
                     "the first progress window is black on screen", 2000)) {
            return false;
        }
        if (u.Gui([&] { return f.LogEntries(QStringLiteral("--- File info")); }) != 0) {
            return u.Fail("the load ended before the progress window was looked at");
        }
        // The keyboard is the progress window's: Escape is Cancel.
        u.x.Key("Escape");
        return u.UntilGui([&] { return f.LogText().contains(QStringLiteral("aborted by user")); },
                          "Escape in the first progress window did not cancel the load", 5000);
    });
    QVERIFY2(ok, qPrintable(f.Failure()));
}

void ProgressWindowTest::mappedLateAfterAShortOperationItGoesAndTheNextIsDrawn() {
    // A short load shows and hides the progress window before the window
    // manager has taken it on; mutter (and xfwm4) may carry out the map
    // request only after that, or take the window on again once it has
    // withdrawn it, so that it stays on screen while the program has it
    // hidden: never painted, and shown again by the next operation without
    // a new map, so that one is never painted either and never gets the
    // keyboard. Here the late map is made on purpose, from the test's own
    // connection, after the load.
    LongExtraction e(10);
    QVERIFY2(e.ready, qPrintable(e.f.Failure()));
    const bool ok = e.f.Run([&](DesktopUser& u) {
        if (!e.Load(u)) {
            return false;
        }
        const uintptr_t progress = u.Gui([] {
            QWidget* p = DesktopFixture::TopLevel("frmProcess");
            return p != nullptr && !p->isVisible() ? static_cast<uintptr_t>(p->winId())
                                                   : uintptr_t(0);
        });
        if (progress == 0) {
            return u.Fail("no hidden progress window after the load");
        }
        if (!u.x.MapAndWait(progress)) {
            return u.Fail("the window manager did not map the hidden progress window");
        }
        if (!u.Until([&] { return !u.x.Viewable(progress); },
                     QStringLiteral("the hidden progress window stays on screen after a late map "
                                    "(WM_STATE %1)")
                         .arg(static_cast<int>(u.x.StateOf(progress))),
                     3000)) {
            return false;
        }
        if (!e.MainUsable(u, "after the late map") || !e.Start(u, false)) {
            return false;
        }
        uintptr_t shown = 0;
        if (!e.WaitForProgress(u, shown)) {
            return false;
        }
        if (!u.Until([&] { return u.x.FocusedWindow() == shown; },
                     "the extraction's progress window did not get the keyboard", 2000)) {
            return false;
        }
        QWidget* window = u.Gui([] { return DesktopFixture::TopLevel("frmProcess"); });
        const QPoint corner = u.Gui([&] { return window->mapToGlobal(QPoint(2, 2)); });
        if (!u.Until([&] { return u.x.PixelAt(corner) != 0; },
                     "the extraction's progress window is black on screen", 2000)) {
            return false;
        }
        if (!e.Running(u)) {
            return u.Fail("the extraction ended before Escape; the block is too small");
        }
        u.x.Key("Escape");
        if (!u.UntilGui([&] { return e.f.LogEntries(Error) == 1; },
                        "Escape in the progress window did not cancel the extraction", 5000)) {
            return false;
        }
        return e.MainUsable(u, "after the cancel");
    });
    QVERIFY2(ok, qPrintable(e.f.Failure()));
}

QTEST_MAIN(ProgressWindowTest)
#include "ProgressWindowTest.moc"
