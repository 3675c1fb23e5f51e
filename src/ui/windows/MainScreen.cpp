#include "ui/windows/MainScreen.h"

#include "ui/desktop/KeyboardReturn.h"
#include "ui/list/BlockListModel.h"
#include "ui/list/BlockListView.h"
#include "ui/windows/Session.h"
#include "ui/windows/frmProcess.h"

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
// Event passes between two looks at the clock.
constexpr int PassesPerClockRead = 32;

} // namespace

MainScreen::MainScreen(Parts parts) : parts_(std::move(parts)) {}

void MainScreen::AddFileItem(int32_t blockNumber, std::string_view, int32_t) {
    // The model draws the name and size from the block tables, which hold
    // this block by now.
    parts_.model.AddFileItem(blockNumber);
    selectPending_ = true;
}

void MainScreen::ClearList() {
    parts_.model.Clear();
    selectPending_ = false;
    passesUntilClock_ = 0;
    sinceFlush_.start();
    flushInterval_ = MinimumFlushInterval;
}

void MainScreen::FocusList() {
    parts_.list.setFocus();
}

void MainScreen::SetExtractEnabled(bool enabled) {
    FlushRows();
    parts_.session.SetExtractEnabled(enabled);
}

void MainScreen::SetViewEnabled(bool enabled) {
    FlushRows();
    parts_.session.SetViewEnabled(enabled);
}

void MainScreen::ShowProgress() {
    parts_.progress().ShowProgress();
}

void MainScreen::HideProgress() {
    FlushRows();
    frmProcess& process = parts_.progress();
    const bool hadFocus = process.isActiveWindow();
    // The keyboard goes straight to the main window, not through none.
    KeyboardReturn::BeforeHiding(process);
    process.hide();
    KeyboardReturn::AfterHiding(process);
    if (hadFocus) {
        // Back to the main window, where the list holds the focus.
        parts_.window.activateWindow();
    }
}

void MainScreen::SetBar(uint8_t percent) {
    // Once a step: the window is looked up once.
    if (process_.isNull()) {
        process_ = &parts_.progress();
    }
    process_->SetBar(percent);
}

void MainScreen::AddLog(const std::string& text) {
    FlushRows();
    parts_.addLog(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void MainScreen::DoEvents() {
    // The clock is read every few passes only: a pass takes about a
    // microsecond, a batch waits tens of milliseconds.
    if (--passesUntilClock_ <= 0 && parts_.model.PendingRows() > 0 &&
        (!sinceFlush_.isValid() || sinceFlush_.elapsed() >= flushInterval_)) {
        QElapsedTimer cost;
        cost.start();
        // The view learns of the new rows and lays them out in this pass;
        // the selection waits for the end of the load, since moving it lays
        // out and scrolls the view at once.
        parts_.model.Flush();
        QCoreApplication::processEvents();
        // The pass after a batch lays out and paints the list; keep that to
        // a small share of the load.
        flushInterval_ =
            std::clamp(cost.elapsed() * FlushShare, MinimumFlushInterval, MaximumFlushInterval);
        sinceFlush_.start();
        return;
    }
    if (passesUntilClock_ <= 0) {
        passesUntilClock_ = PassesPerClockRead;
    }
    QCoreApplication::processEvents();
}

bool MainScreen::Cancelled() const {
    return parts_.session.Cancelled();
}

void MainScreen::ClearCancelled() {
    parts_.session.ClearCancelled();
}

void MainScreen::FlushRows() {
    BlockListModel& model = parts_.model;
    model.Flush();
    if (!selectPending_ || model.rowCount() == 0) {
        return;
    }
    // Each new row becomes the selected one, so once the rows are in the
    // last one read is selected; doing that once, here, rather than per
    // batch keeps a batch's cost independent of the rows already shown.
    selectPending_ = false;
    const QModelIndex last = model.index(model.rowCount() - 1, 0);
    parts_.list.selectionModel()->setCurrentIndex(last, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
}

} // namespace korvex
