#include "DesktopFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace korvex::test {

DesktopFixture::DesktopFixture() {
    settings.OutputDir = dir.Path();
    settings.BufferSize = 2048;
}

DesktopFixture::~DesktopFixture() {
    if (window) {
        window->close();
        window.reset();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

std::string DesktopFixture::WriteArchive(const std::string& name, const ArchiveBuilder& builder) {
    const std::string path = dir.File(name);
    if (!builder.WriteTo(path)) {
        qFatal("cannot write a test archive");
    }
    return path;
}

void DesktopFixture::AddFiller(ArchiveBuilder& builder, int count) {
    for (int i = 1; i <= count; ++i) {
        builder.Add("filler" + std::to_string(i) + ".dat", "f");
    }
}

bool DesktopFixture::OpenWindow(const std::vector<std::string>& archivePaths) {
    settings.ArchivePaths = archivePaths;
    window = std::make_unique<frmMain>(settings, prompts);
    window->show();
    if (!QTest::qWaitForWindowActive(window.get(), 10000)) {
        failure_ = QStringLiteral("the window manager did not activate the main window");
        return false;
    }
    // Managed and on screen as far as the server is concerned, too.
    XServer x;
    QElapsedTimer clock;
    clock.start();
    while (x.StateOf(window->winId()) != XServer::WmState::Normal) {
        if (clock.elapsed() > 10000) {
            failure_ = QStringLiteral("the main window never reached WM_STATE Normal");
            return false;
        }
        QTest::qWait(10);
    }
    // And where Qt has placed it: it is centred once more when its frame is
    // known, and the server may show it at the first place for a moment.
    while (!x.SyncWithWindowManager() ||
           x.ClientRect(window->winId()).topLeft() != window->mapToGlobal(QPoint(0, 0))) {
        if (clock.elapsed() > 10000) {
            failure_ = QStringLiteral("the main window is not where Qt placed it");
            return false;
        }
        QTest::qWait(10);
    }
    return true;
}

bool DesktopFixture::Run(const std::function<bool(DesktopUser&)>& script, int milliseconds) {
    std::atomic<bool> aborted = false;
    bool result = false;
    QEventLoop loop;
    QThread* thread = QThread::create([&] {
        DesktopUser user(aborted);
        result = script(user);
        failure_ = user.failure;
    });
    QObject::connect(thread, &QThread::finished, &loop, [&] {
        if (!result) {
            // A failed script may leave a dialog or a menu open, whose own
            // event loop would otherwise keep this one from ending.
            if (QWidget* popup = QApplication::activePopupWidget()) {
                popup->close();
            }
            while (QWidget* modal = QApplication::activeModalWidget()) {
                if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                    dialog->reject();
                } else {
                    modal->close();
                }
                if (QApplication::activeModalWidget() == modal) {
                    break;
                }
            }
        }
        loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [&] { aborted = true; });
    limit.start(milliseconds);
    thread->start();
    // Also the event loops the script opens (a modal dialog) keep the
    // program's events flowing; this one ends with the script.
    loop.exec();
    thread->wait();
    delete thread;
    if (aborted && failure_.isEmpty()) {
        failure_ = QStringLiteral("the script ran out of time");
    }
    return result && !aborted;
}

QWidget* DesktopFixture::TopLevel(const char* name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String(name)) {
            return widget;
        }
    }
    return nullptr;
}

QAbstractItemView* DesktopFixture::List() const {
    return Child<QAbstractItemView>("lstFiles");
}

int DesktopFixture::CurrentRow() const {
    return List()->currentIndex().row();
}

QString DesktopFixture::LogText() const {
    return Child<QPlainTextEdit>("txtLog")->toPlainText();
}

int DesktopFixture::LogEntries(const QString& heading) const {
    return static_cast<int>(LogText().count(heading));
}

QPoint DesktopFixture::Global(const QWidget* widget, QPoint local) {
    return widget->mapToGlobal(local == QPoint(-1, -1) ? widget->rect().center() : local);
}

} // namespace korvex::test
