#include "MainScreen.h"

#include "BlockListModel.h"
#include "BlockListView.h"
#include "frmMain.h"
#include "frmProcess.h"

#include <QCoreApplication>
#include <QItemSelectionModel>

#include <algorithm>

namespace korvex {

namespace {

// Between batches of rows: at least this long, so a load shows the list
// growing smoothly, and at most this long, so it never looks stuck.
constexpr qint64 MinimumFlushInterval = 50;
constexpr qint64 MaximumFlushInterval = 1000;
// A batch may cost the view at most one part in this many of the time.
constexpr qint64 FlushShare = 10;

} // namespace

MainScreen::MainScreen(frmMain& window) : window_(window) {}

void MainScreen::AddFileItem(int32_t blockNumber, std::string_view, int32_t) {
    // The model draws the name and size from the block tables, which hold
    // this block by now.
    window_.Model()->AddFileItem(blockNumber);
}

void MainScreen::ClearList() {
    window_.Model()->Clear();
    sinceFlush_.start();
    flushInterval_ = MinimumFlushInterval;
}

void MainScreen::FocusList() {
    window_.lstFiles->setFocus();
}

void MainScreen::SetExtractEnabled(bool enabled) {
    FlushRows();
    window_.SetExtractEnabled(enabled);
}

void MainScreen::SetViewEnabled(bool enabled) {
    FlushRows();
    window_.SetViewEnabled(enabled);
}

void MainScreen::ShowProgress() {
    window_.Process()->ShowProgress();
}

void MainScreen::HideProgress() {
    FlushRows();
    frmProcess* process = window_.Process();
    const bool hadFocus = process->isActiveWindow();
    process->hide();
    if (hadFocus) {
        // Back to the main window, where the list holds the focus.
        window_.activateWindow();
    }
}

void MainScreen::SetBar(uint8_t percent) {
    window_.Process()->SetBar(percent);
}

void MainScreen::AddLog(const std::string& text) {
    FlushRows();
    window_.AddLog(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void MainScreen::DoEvents() {
    if (window_.Model()->PendingRows() > 0 &&
        (!sinceFlush_.isValid() || sinceFlush_.elapsed() >= flushInterval_)) {
        QElapsedTimer cost;
        cost.start();
        FlushRows();
        QCoreApplication::processEvents();
        // The pass after a batch lays out and paints the list; keep that to
        // a small share of the load.
        flushInterval_ =
            std::clamp(cost.elapsed() * FlushShare, MinimumFlushInterval, MaximumFlushInterval);
        sinceFlush_.start();
        return;
    }
    QCoreApplication::processEvents();
}

bool MainScreen::Cancelled() const {
    return window_.Cancelled;
}

void MainScreen::ClearCancelled() {
    window_.Cancelled = false;
}

void MainScreen::FlushRows() {
    BlockListModel* model = window_.Model();
    if (!model->Flush()) {
        return;
    }
    // The newest row is the selected one.
    const QModelIndex last = model->index(model->rowCount() - 1, 0);
    window_.lstFiles->selectionModel()->setCurrentIndex(last, QItemSelectionModel::ClearAndSelect |
                                                                  QItemSelectionModel::Rows);
}

} // namespace korvex
