#pragma once

#include "format/BlockTables.h"
#include "ui/windows/CommandStates.h"

#include <QObject>

namespace korvex {

// The state the main window's commands share, apart from any widget: the
// block tables of the last load, the cancel flag of the running operation,
// whether an operation runs, and which block commands the last load and the
// popup left enabled. Every change is announced by Changed(), from which the
// window derives what its controls offer.
class Session : public QObject {
    Q_OBJECT
public:
    explicit Session(QObject* parent = nullptr);

    BlockTables& Tables() { return tables_; }
    const BlockTables& Tables() const { return tables_; }

    // Set by the progress window's Cancel; cleared by each load and extraction.
    bool Cancelled() const { return cancelled_; }
    void ClearCancelled() { cancelled_ = false; }

    // True while a load or an extraction runs.
    bool IsBusy() const { return busy_; }
    void SetBusy(bool busy);

    // Set by a load: on as it starts, off when it fails.
    bool ExtractEnabled() const { return lastLoad_ == CommandStates::Load::Listed; }
    void SetExtractEnabled(bool enabled);
    CommandStates::Load LastLoad() const { return lastLoad_; }
    bool ViewEnabled() const { return viewEnabled_; }
    void SetViewEnabled(bool enabled);
    // "Extract block as PNG/WAV..." as the popup set it for its row.
    bool ConvertEnabled() const { return convertEnabled_; }
    void SetConvertEnabled(bool enabled);

public slots:
    void Cancel() { cancelled_ = true; }

signals:
    void Changed();

private:
    BlockTables tables_;
    bool cancelled_ = false;
    bool busy_ = false;
    CommandStates::Load lastLoad_ = CommandStates::Load::None;
    bool viewEnabled_ = false;
    bool convertEnabled_ = false;
};

} // namespace korvex
