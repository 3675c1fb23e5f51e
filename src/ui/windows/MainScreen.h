#pragma once

#include "operations/OperationScreen.h"
#include "operations/load/BlockRows.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace korvex {

class BlockListModel;
class BlockListView;
class Session;
class frmProcess;

// The screen of the archive operations on the real windows: the block list,
// the log and the session of the main window, and the progress window.
//
// New rows reach the view in batches: at an event pass, once enough time has
// passed since the last batch, and always before the progress window hides
// or a log entry is written. The time between batches grows with what a batch
// costs the view, so the list never takes more than a small share of a load.
// The last row is selected once, when the load's rows are all in (the
// progress window hides, or a log entry is written).
class MainScreen : public OperationScreen, public BlockRows {
public:
    struct Parts {
        Session& session;
        BlockListModel& model;
        BlockListView& list;
        // The main window, which gets the activation back from the progress window.
        QWidget& window;
        std::function<void(const QString&)> addLog;
        // The progress window, created on first use.
        std::function<frmProcess&()> progress;
    };

    explicit MainScreen(Parts parts);

    void AddFileItem(int32_t blockNumber, std::string_view name, int32_t size) override;
    void ClearList();
    void FocusList();
    void SetExtractEnabled(bool enabled);
    void SetViewEnabled(bool enabled);
    void ShowProgress() override;
    void HideProgress() override;
    void SetBar(uint8_t percent) override;
    void AddLog(const std::string& text) override;
    void DoEvents() override;
    bool Cancelled() const override;
    void ClearCancelled() override;

    // Announces the pending rows and, when rows were added since, selects the
    // last one.
    void FlushRows();

private:
    Parts parts_;
    QElapsedTimer sinceFlush_;
    qint64 flushInterval_ = 0;
    bool selectPending_ = false;
    int passesUntilClock_ = 0;
    QPointer<frmProcess> process_;
};

} // namespace korvex
