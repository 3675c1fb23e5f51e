#include "DesktopUser.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>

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

void DesktopUser::Invoke(const std::function<void()>& f) {
    QMetaObject::invokeMethod(qApp, f, Qt::BlockingQueuedConnection);
}

bool DesktopUser::Until(const std::function<bool()>& condition, const QString& what,
                        int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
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

bool DesktopUser::Fail(const QString& what) {
    failure = failure.isEmpty() ? what : what + QStringLiteral("; ") + failure;
    return false;
}

void DesktopUser::Pause(int milliseconds) {
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

QString DesktopUser::FocusReport() {
    const QString qt = Gui([] {
        return QStringLiteral("active window %1, focus widget %2")
            .arg(Describe(QApplication::activeWindow()), Describe(QApplication::focusWidget()));
    });
    return qt + QStringLiteral(", X input focus 0x%1").arg(x.FocusedWindow(), 0, 16);
}

} // namespace korvex::test
