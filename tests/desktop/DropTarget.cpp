// Another program that files are dropped on, as a file manager takes them:
// a window that accepts a list of files, copies each one into the folder
// named on its command line (X and Y: where its window goes) as the drop arrives (the dragging
// program may remove its files once it ends), prints "dropped N" and ends. Once its window is on
// the screen it prints "window ID" with its X window.

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class Target : public QWidget {
public:
    explicit Target(QString folder) : folder_(std::move(folder)) {
        setWindowTitle(QStringLiteral("Drop target"));
        setAcceptDrops(true);
        resize(320, 240);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list"))) {
            event->acceptProposedAction();
        }
    }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override {
        int copied = 0;
        for (const QUrl& url : event->mimeData()->urls()) {
            const QString file = url.toLocalFile();
            if (QFile::copy(file, QDir(folder_).filePath(QFileInfo(file).fileName()))) {
                ++copied;
            }
        }
        event->acceptProposedAction();
        std::printf("dropped %d\n", copied);
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, &QApplication::quit);
    }
    void showEvent(QShowEvent*) override {
        QTimer::singleShot(200, this, [this] {
            std::printf("window %llu\n", static_cast<unsigned long long>(winId()));
            std::fflush(stdout);
        });
    }

private:
    QString folder_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: korvex_drop_target FOLDER X Y\n");
        return 2;
    }
    Target target(QString::fromLocal8Bit(argv[1]));
    // Where the test wants it: beside the window the drag comes from.
    target.move(QString::fromLatin1(argv[2]).toInt(), QString::fromLatin1(argv[3]).toInt());
    target.show();
    return app.exec();
}
