// The progress window under a window manager that draws minimise and close
// buttons on it although its hints ask for none (openbox): minimising or
// closing it during an operation must never leave the program without a
// usable main window, and the next operation shows it normally again.

#include "DesktopFixture.h"

#include <QAbstractItemView>
#include <QApplication>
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

// A main window over one large block that takes a few seconds to extract in
// pieces of 64 bytes, and many small ones so that the load lasts long enough
// for the window manager to activate the progress window.
struct LongExtraction {
    LongExtraction() {
        ArchiveBuilder builder;
        ArchiveBuilder::Block big;
        big.name = "ending.smk";
        big.generatedSize = 48 * 1024 * 1024;
        builder.Add(big);
        DesktopFixture::AddFiller(builder);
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

    DesktopFixture f;
    bool ready = false;
    uintptr_t mainId = 0;
};

} // namespace

class ProgressWindowTest : public QObject {
    Q_OBJECT
private slots:
    void minimisedDuringAnOperationLeavesTheMainWindowUsable();
    void nextOperationShowsItNormallyAndOutOfTheTaskBar();
    void closedByTheWindowManagerItStaysUntilTheOperationEnds();
};

void ProgressWindowTest::minimisedDuringAnOperationLeavesTheMainWindowUsable() {
    LongExtraction e;
    QVERIFY2(e.ready, qPrintable(e.f.Failure()));
    const bool ok = e.f.Run([&](DesktopUser& u) {
        uintptr_t progress = 0;
        if (!e.Load(u) || !e.Start(u, false) || !e.WaitForProgress(u, progress)) {
            return false;
        }
        u.x.RequestIconify(progress); // its minimise button
        if (!u.Until([&] { return u.x.StateOf(progress) == XServer::WmState::Iconic; },
                     "the window manager did not minimise the progress window")) {
            return false;
        }
        if (u.Gui([&] { return e.f.LogEntries(Done); }) != 0) {
            return u.Fail("the extraction ended before the progress window was minimised; "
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
        if (!u.Until([&] { return u.x.StateOf(progress) == XServer::WmState::Iconic; },
                     "the window manager did not minimise the progress window") ||
            !e.Finished(u, 1)) {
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

QTEST_MAIN(ProgressWindowTest)
#include "ProgressWindowTest.moc"
