/*
 * Lets a script on its own thread wait for, locate and report what the program shows. Qt's state
 * is read by functions that Invoke runs on the program's thread, while x asks the X server from
 * the script's thread. Until polls a condition, and on a time-out it hands its text and a
 * FocusReport to Fail, which gathers the messages in failure. Aim uses Until to turn a point of a
 * widget into a screen point the pointer can reach.
 */
#include "DesktopUser.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <tuple>

namespace korvex::test {

namespace {

QString Describe(const QWidget* widget) {
    if (widget == nullptr) {
        return QStringLiteral("none");
    }
    const QString name = widget->objectName();
    return name.isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : name;
}

} // namespace

DesktopUser::DesktopUser(std::atomic<bool>& aborted) : aborted_(aborted) {}

// Blocks until the program's event loop has run f, so f may refer to the caller's locals. Calling
// this on the program's own thread would deadlock.
void DesktopUser::Invoke(const std::function<void()>& f) {
    QMetaObject::invokeMethod(qApp, f, Qt::BlockingQueuedConnection);
}

bool DesktopUser::Until(const std::function<bool()>& condition, const QString& what,
                        int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        // The condition is tested first, so one that already holds succeeds even after an abort or
        // a late wake-up.
        if (aborted_ || clock.elapsed() > milliseconds) {
            return Fail(
                what +
                QStringLiteral(" (after %1 ms; %2)").arg(clock.elapsed()).arg(FocusReport()));
        }
        QThread::msleep(10);
    }
    return true;
}

bool DesktopUser::UntilGui(const std::function<bool()>& condition, const QString& what,
                           int milliseconds) {
    return Until([&] { return Gui(condition); }, what, milliseconds);
}

std::optional<QPoint> DesktopUser::Aim(const QWidget* widget, QPoint local, const QString& what) {
    // A window the program showed and hid again at once may still be on its
    // way to the screen and back: the window manager handles it first.
    if (!x.SyncWithWindowManager()) {
        Fail(what + QStringLiteral(": the window manager did not answer"));
        return std::nullopt;
    }
    QPoint global;
    const bool reached = Until(
        [&] {
            // All three values are taken in one call, so they describe the same moment even if the
            // window moves between polls.
            const auto [window, corner, point] = Gui([&] {
                const QWidget* top = widget->window();
                return std::tuple{static_cast<uintptr_t>(top->winId()),
                                  top->mapToGlobal(QPoint(0, 0)), widget->mapToGlobal(local)};
            });
            global = point;
            return x.ClientRect(window).topLeft() == corner && x.WindowAt(point) == window;
        },
        what + QStringLiteral(": the window is not where Qt places it, or covered there"), 3000);
    return reached ? std::optional(global) : std::nullopt;
}

bool DesktopUser::Fail(const QString& what) {
    // The newest message goes first: "A" and then "B" give "B; A".
    failure = failure.isEmpty() ? what : what + QStringLiteral("; ") + failure;
    return false;
}

void DesktopUser::Pause(int milliseconds) {
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

QString DesktopUser::FocusReport() {
    const QString qt = Gui([] {
        const QWindow* focus = QGuiApplication::focusWindow();
        return QStringLiteral("active window %1, focus widget %2, Qt's focus window %3%4%5")
            .arg(Describe(QApplication::activeWindow()), Describe(QApplication::focusWidget()),
                 focus != nullptr ? focus->objectName() : QStringLiteral("none"),
                 QApplication::activePopupWidget() != nullptr ? QStringLiteral(", a popup")
                                                              : QString(),
                 QApplication::activeModalWidget() != nullptr ? QStringLiteral(", a modal")
                                                              : QString());
    });
    const uintptr_t focus = x.FocusedWindow();
    // Which of the program's windows that is, and whether it is on screen.
    const QString which = Gui([focus] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // winId() would create a native window for a widget that has none yet, so only widgets
            // that already have one are asked.
            if (widget->testAttribute(Qt::WA_WState_Created) &&
                static_cast<uintptr_t>(widget->winId()) == focus) {
                return QStringLiteral(" (%1, %2)")
                    .arg(Describe(widget), widget->isVisible() ? QStringLiteral("shown by Qt")
                                                               : QStringLiteral("hidden by Qt"));
            }
        }
        return QString();
    });
    // The first arg fills %1 in hexadecimal, and the second fills %2 and %3. They apply to this
    // literal alone, so a percent sign in qt stays as it is.
    return qt + QStringLiteral(", X input focus 0x%1%2, %3")
                    .arg(focus, 0, 16)
                    .arg(which, x.Viewable(focus) ? QStringLiteral("viewable")
                                                  : QStringLiteral("not viewable"));
}

} // namespace korvex::test
