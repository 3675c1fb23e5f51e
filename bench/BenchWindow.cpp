/*
 * Operates the main window as a user would, by finding its widgets by object name and clicking or
 * selecting in them. The constructor shows the window, and WarmUp belongs before the first
 * measured operation.
 */
#include "BenchWindow.h"

#include "ArchiveBuilder.h"
#include "TempDir.h"

#include "ui/list/BlockListView.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>

namespace korvex::bench {

namespace {

template <typename T>
T* Find(const QObject& parent, const char* name) {
    // Both the type and the object name must match. A miss ends the program through qFatal, so
    // callers use the result unchecked.
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr) {
        qFatal("%s has no child %s", qPrintable(parent.objectName()), name);
    }
    return child;
}

} // namespace

BenchWindow::BenchWindow(const std::string& archive, int32_t bufferSize) {
    settings_.ArchivePaths = {archive};
    settings_.OutputDir = "/tmp";
    settings_.BufferSize = bufferSize;
    window_ = std::make_unique<frmMain>(settings_, prompts_);
    window_->show();
    QCoreApplication::processEvents();
}

void BenchWindow::WarmUp() {
    test::TempDir dir;
    const std::string small = dir.File("warm-up.cfs");
    ArchiveBuilder builder;
    for (int i = 0; i < 200; ++i) { // every percentage, so every digit is drawn once
        builder.Add("warm" + std::to_string(i) + ".txt", "w");
    }
    if (builder.WriteTo(small)) {
        QComboBox* paths = Find<QComboBox>(*window_, "cbbPath");
        const QVariant path = paths->itemData(0);
        // Points the first path entry at the small archive for one load. The original value is put
        // back afterwards, so the next Go loads the archive under test.
        paths->setItemData(0, QByteArray::fromStdString(small));
        Go();
        paths->setItemData(0, path);
    }
    Settle(200);
}

void BenchWindow::Go() {
    Find<QPushButton>(*window_, "cmdGo")->click();
}

void BenchWindow::Select(int row) {
    BlockListView* list = Find<BlockListView>(*window_, "lstFiles");
    list->setCurrentIndex(list->model()->index(row, 0));
}

void BenchWindow::Settle(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    // processEvents returns early when nothing is pending, so the loop repeats until the time has
    // really passed.
    while (clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

} // namespace korvex::bench
