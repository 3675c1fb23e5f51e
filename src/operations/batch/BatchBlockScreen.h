#pragma once

#include "operations/OperationScreen.h"
#include "operations/batch/BatchProgress.h"
#include "operations/batch/BatchScreen.h"

#include <cstdint>
#include <string>

namespace korvex {

// The screen one block's ExtractBlock talks to inside a batch: its pieces
// move the batch's one progress, its event passes and cancel test are the
// batch's, and its log entry is not shown: the batch reads the outcome
// ExtractBlock returns and writes one entry for all blocks. The block's own progress window calls
// and its clearing of the cancel flag do nothing, so a cancel stays set for the rest of the batch.
class BatchBlockScreen : public OperationScreen {
public:
    BatchBlockScreen(BatchScreen& batch, BatchProgress& progress);

    // Starts a block whose first byte is at bytesBefore in the batch.
    void Begin(int64_t bytesBefore);
    int Pieces() const { return pieces_; }

    void ShowProgress() override {}
    void HideProgress() override {}
    void SetBar(uint8_t) override {}
    void PieceCopied(int32_t copied, int32_t size) override;
    void AddLog(const std::string&) override {}
    void DoEvents() override { batch_.DoEvents(); }
    bool Cancelled() const override { return batch_.Cancelled(); }
    void ClearCancelled() override {}

private:
    BatchScreen& batch_;
    BatchProgress& progress_;
    int64_t bytesBefore_ = 0;
    int pieces_ = 0;
};

} // namespace korvex
