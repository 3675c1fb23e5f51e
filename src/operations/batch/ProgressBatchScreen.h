#pragma once

#include "operations/OperationScreen.h"
#include "operations/batch/BatchScreen.h"

#include <cstdint>

namespace korvex {

// A batch extraction on a program's one progress window: the batch's
// percentage goes to SetBar whenever it changes, and the event passes and
// the cancel flag are the window's.
class ProgressBatchScreen : public BatchScreen {
public:
    explicit ProgressBatchScreen(ProgressScreen& screen) : screen_(screen) {}

    void ShowProgress() override { screen_.ShowProgress(); }
    void HideProgress() override { screen_.HideProgress(); }
    void Progress(const BatchProgress& progress) override;
    void DoEvents() override { screen_.DoEvents(); }
    bool Cancelled() const override { return screen_.Cancelled(); }
    void ClearCancelled() override { screen_.ClearCancelled(); }

private:
    ProgressScreen& screen_;
    int shown_ = -1; // the percentage last handed to SetBar
};

} // namespace korvex
