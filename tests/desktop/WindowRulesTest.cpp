// Rules the windows keep under every window manager: the fixed main window
// keeps its size against a pager's resize request, and the dialogs open
// centred on the main window by their outer frames, where they stay.

#include "DesktopFixture.h"
#include "MapWatcher.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>

using namespace korvex;
using korvex::ArchiveBuilder;
using korvex::test::DesktopFixture;
using korvex::test::DesktopUser;
using korvex::test::MapWatcher;
using korvex::test::XServer;

namespace {

// Twice the distance between the centres of two rectangles, per axis.
QPoint CentreOffset(const QRect& inner, const QRect& outer) {
    return QPoint((2 * inner.x() + inner.width()) - (2 * outer.x() + outer.width()),
                  (2 * inner.y() + inner.height()) - (2 * outer.y() + outer.height()));
}

QString Describe(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Waits until the dialog is Qt's active window and its frame has settled
// where the window manager and the program leave it; returns its X window.
uintptr_t SettledDialog(DesktopUser& u, const std::function<bool(QWidget*)>& kind, QRect& frame) {
    uintptr_t id = 0;
    if (!u.UntilGui(
            [&] {
                QWidget* active = QApplication::activeWindow();
                if (active == nullptr || !kind(active)) {
                    return false;
                }
                id = active->winId();
                return true;
            },
            "no such dialog became active")) {
        return 0;
    }
    QRect last;
    int still = 0;
    u.Until(
        [&] {
            frame = u.x.FrameRect(id);
            still = frame == last && u.x.Viewable(id) ? still + 1 : 0;
            last = frame;
            return still >= 30; // unchanged for 300 ms
        },
        "the dialog's frame did not settle");
    return id;
}

// The save dialog and then the replace question of an extraction over a file
// that is there already: each, once settled, checked by check(what, its
// window, its frame), then answered with Return (Save, then Yes); true when
// both passed and the extraction ended.
bool AnswerTheExtraction(
    DesktopFixture& f, DesktopUser& u,
    const std::function<bool(const char* what, uintptr_t id, const QRect& frame)>& check) {
    struct Step {
        const char* what;
        std::function<bool(QWidget*)> kind;
    };
    for (const Step& step :
         {Step{"the save dialog", [](QWidget* w) { return qobject_cast<QFileDialog*>(w); }},
          Step{"the replace question", [](QWidget* w) { return qobject_cast<QMessageBox*>(w); }}}) {
        QRect frame;
        const uintptr_t id = SettledDialog(u, step.kind, frame);
        if (id == 0) {
            return u.Fail(QLatin1String(step.what) + QStringLiteral(" did not open"));
        }
        if (!check(step.what, id, frame)) {
            return false;
        }
        u.x.Key("Return");
    }
    return u.UntilGui([&] { return f.LogEntries(QStringLiteral("--- Done ---------------")) == 1; },
                      "the extraction did not end");
}

} // namespace

class WindowRulesTest : public QObject {
    Q_OBJECT
private slots:
    void fixedMainWindowKeepsItsSizeAgainstAPager();
    void dialogsAreCentredOnTheMainWindowByTheirFrames();
    void dialogsAppearWhereTheyStay();
    void mainWindowAppearsWhereItStays();
};

void WindowRulesTest::fixedMainWindowKeepsItsSizeAgainstAPager() {
    DesktopFixture f;
    ArchiveBuilder builder;
    builder.Add("notes.txt", "text");
    QVERIFY2(f.OpenWindow({f.WriteArchive("small.cfs", builder)}), qPrintable(f.Failure()));
    const uintptr_t id = f.window->winId();
    const QSize fixed = f.window->size();
    const bool ok = f.Run([&](DesktopUser& u) {
        for (const QSize asked : {fixed + QSize(200, 150), fixed - QSize(100, 80)}) {
            u.x.RequestClientSize(id, asked.width(), asked.height());
            // Whatever the window manager does with it, the window ends at
            // its own size and stays there.
            int still = 0;
            QSize seen;
            const bool held = u.Until(
                [&] {
                    seen = u.x.ClientRect(id).size();
                    still = seen == fixed ? still + 1 : 0;
                    return still >= 50; // 500 ms at the fixed size
                },
                "the main window did not keep its size", 4000);
            if (!held) {
                return u.Fail(QStringLiteral("asked for %1x%2, the main window is %3x%4, not %5x%6")
                                  .arg(asked.width())
                                  .arg(asked.height())
                                  .arg(seen.width())
                                  .arg(seen.height())
                                  .arg(fixed.width())
                                  .arg(fixed.height()));
            }
        }
        return true;
    });
    QVERIFY2(ok, qPrintable(f.Failure()));
}

void WindowRulesTest::dialogsAreCentredOnTheMainWindowByTheirFrames() {
    DesktopFixture f;
    ArchiveBuilder builder;
    builder.Add("MUSIC.AUD", "music");
    const std::string path = f.WriteArchive("small.cfs", builder);
    QVERIFY2(f.OpenWindow({path}), qPrintable(f.Failure()));
    // The file is there already: Save asks whether to replace it.
    QFile existing(QString::fromStdString(f.dir.File("MUSIC.AUD")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();
    const uintptr_t mainId = f.window->winId();
    const bool ok = f.Run([&](DesktopUser& u) {
        u.x.Key("space");
        if (!u.UntilGui([&] { return f.LogEntries(QStringLiteral("--- File info")) == 1; },
                        "the load did not run") ||
            !u.UntilGui([&] { return QApplication::focusWidget() == f.List(); },
                        "the load did not end on the list")) {
            return false;
        }
        const QRect owner = u.x.FrameRect(mainId);
        u.x.Key("Menu");
        if (!u.UntilGui([] { return QApplication::activePopupWidget() != nullptr; },
                        "the menu key opened no popup")) {
            return false;
        }
        u.x.Key("Return");
        return AnswerTheExtraction(f, u, [&](const char* what, uintptr_t, const QRect& frame) {
            const QPoint off = CentreOffset(frame, owner);
            if (std::abs(off.x()) > 2 || std::abs(off.y()) > 2) {
                return u.Fail(QStringLiteral("%1's frame %2 is not centred on the main window's "
                                             "frame %3: off by (%4, %5) px")
                                  .arg(QLatin1String(what), Describe(frame), Describe(owner))
                                  .arg(off.x() / 2.0)
                                  .arg(off.y() / 2.0));
            }
            return true;
        });
    });
    QVERIFY2(ok, qPrintable(f.Failure()));
}

// A dialog is placed before the window manager has put its frame around it,
// with the main window's frame in its stead, and centred again once its own
// is known. It appears at its place from the start, not a title bar's height
// off to jump there a moment later.
void WindowRulesTest::dialogsAppearWhereTheyStay() {
    DesktopFixture f;
    ArchiveBuilder builder;
    builder.Add("MUSIC.AUD", "music");
    QVERIFY2(f.OpenWindow({f.WriteArchive("small.cfs", builder)}), qPrintable(f.Failure()));
    QFile existing(QString::fromStdString(f.dir.File("MUSIC.AUD")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();
    MapWatcher maps;
    const uintptr_t mainId = f.window->winId();
    const bool ok = f.Run([&](DesktopUser& u) {
        u.x.Key("space");
        // The keyboard back on the list in Qt and at the server.
        if (!u.UntilGui([&] { return f.LogEntries(QStringLiteral("--- File info")) == 1; },
                        "the load did not run") ||
            !u.Until(
                [&] {
                    return u.Gui([&] { return QApplication::focusWidget() == f.List(); }) &&
                           u.x.FocusedWindow() == mainId;
                },
                "the load did not end on the list")) {
            return false;
        }
        u.x.Key("Menu");
        if (!u.UntilGui([] { return QApplication::activePopupWidget() != nullptr; },
                        "the menu key opened no popup")) {
            return false;
        }
        u.x.Key("Return");
        return AnswerTheExtraction(f, u, [&](const char* what, uintptr_t id, const QRect&) {
            const QRect first = u.Gui([&] { return maps.AtMap(id); });
            const QRect settled = u.x.ClientRect(id);
            if (first.isEmpty()) {
                return u.Fail(QLatin1String(what) + QStringLiteral(" was never mapped"));
            }
            // The owner's frame stands in for the dialog's own, which may
            // differ by a border (openbox draws a resize handle below the
            // dialog, not below the fixed main window): centred again, the
            // dialog moves by half that difference.
            const QPoint moved = settled.topLeft() - first.topLeft();
            if (std::abs(moved.x()) > 4 || std::abs(moved.y()) > 4) {
                return u.Fail(QStringLiteral("%1 appeared at %2 and then moved to %3")
                                  .arg(QLatin1String(what), Describe(first), Describe(settled)));
            }
            return true;
        });
    });
    QVERIFY2(ok, qPrintable(f.Failure()));
}

// The main window is centred on the screen by its outer frame before it is
// first shown: with the frame the window manager is going to give it, not
// without one, which put it off by half a title bar (under mutter and
// metacity a whole one) until it was centred again a moment later.
void WindowRulesTest::mainWindowAppearsWhereItStays() {
    MapWatcher maps;
    DesktopFixture f;
    ArchiveBuilder builder;
    builder.Add("MUSIC.AUD", "music");
    QVERIFY2(f.OpenWindow({f.WriteArchive("small.cfs", builder)}), qPrintable(f.Failure()));
    XServer x;
    const uintptr_t id = f.window->winId();
    const QRect first = maps.AtMap(id);
    const QRect settled = x.ClientRect(id);
    QVERIFY2(!first.isEmpty(), "the main window was never mapped");
    const QPoint moved = settled.topLeft() - first.topLeft();
    QVERIFY2(std::abs(moved.x()) <= 1 && std::abs(moved.y()) <= 1,
             qPrintable(QStringLiteral("the main window appeared at %1 and then moved to %2")
                            .arg(Describe(first), Describe(settled))));
}

QTEST_MAIN(WindowRulesTest)
#include "WindowRulesTest.moc"
