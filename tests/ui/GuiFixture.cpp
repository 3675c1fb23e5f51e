/*
 * Drives a real main window for the tests: an archive is written into a temporary folder, a window
 * is built over its path, Go is clicked, and the log, rows and popup are read back through child
 * widgets looked up by name. Settings are filled in before the window is built, and the calls that
 * reach into the window need OpenWindow first.
 */
#include "GuiFixture.h"

#include "ui/list/BlockListModel.h"
#include "ui/list/BlockListView.h"

#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace korvex::test {

GuiFixture::GuiFixture() {
    settings.OutputDir = dir.Path();
    settings.BufferSize = 2048;
}

GuiFixture::~GuiFixture() {
    // The window goes first, while settings and prompts still exist; Settle then runs the
    // deletions it left queued.
    if (window) {
        window->close();
        window.reset();
    }
    Settle();
}

std::string GuiFixture::WriteArchive(const std::string& name, const ArchiveBuilder& builder,
                                     ArchiveBuilder::Layout* layout) {
    const std::string path = dir.File(name);
    if (!builder.WriteTo(path, layout)) {
        qFatal("cannot write a test archive");
    }
    return path;
}

frmMain& GuiFixture::OpenWindow(const std::vector<std::string>& archivePaths) {
    settings.ArchivePaths = archivePaths;
    window = std::make_unique<frmMain>(settings, prompts);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) {
        qWarning("the main window was not exposed");
    }
    return *window;
}

frmMain& GuiFixture::LoadOneLargeBlock() {
    ArchiveBuilder builder;
    ArchiveBuilder::Block big;
    big.name = "big.smk";
    big.generatedSize = 200000;
    builder.Add(big);
    const std::string path = WriteArchive("big.cfs", builder);
    // 200000 bytes in pieces of 1000 make 200 steps.
    settings.BufferSize = 1000;
    frmMain& w = OpenWindow({path});
    ClickGo();
    return w;
}

void GuiFixture::ClickGo() {
    QTest::mouseClick(Child<QPushButton>(*window, "cmdGo"), Qt::LeftButton);
}

QString GuiFixture::LogText() const {
    return Child<QPlainTextEdit>(*window, "txtLog")->toPlainText();
}

int GuiFixture::RowCount() const {
    return ModelOf(*window)->rowCount();
}

bool GuiFixture::RightClickRow(int row) {
    BlockListView* list = Child<BlockListView>(*window, "lstFiles");
    const QModelIndex index = ModelOf(*window)->index(row, 0);
    // A row out of view has no point to click, so it is scrolled in before its rectangle is read.
    list->scrollTo(index);
    const QPoint point = list->visualRect(index).center();
    QTest::mousePress(list->viewport(), Qt::RightButton, Qt::NoModifier, point);
    QTest::mouseRelease(list->viewport(), Qt::RightButton, Qt::NoModifier, point);
    return Child<QMenu>(*window, "mnuMain")->isVisible();
}

void GuiFixture::ClosePopup() {
    Child<QMenu>(*window, "mnuMain")->hide();
    Settle();
}

void GuiFixture::Settle() {
    // Plain event processing can leave deleteLater objects alive, so their deletion events are
    // sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace korvex::test
