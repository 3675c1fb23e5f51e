#pragma once

#include "operations/batch/BatchItem.h"
#include "operations/batch/BatchOutcome.h"
#include "operations/batch/BatchProgress.h"

#include <string>

namespace korvex {

// What a batch extraction needs from its program: one progress display for
// the whole batch, the event passes that let a cancel through, and the
// cancel flag.
class BatchScreen {
public:
    virtual ~BatchScreen() = default;

    virtual void ShowProgress() = 0;
    virtual void HideProgress() = 0;
    // After every piece and after every block.
    virtual void Progress(const BatchProgress& progress) = 0;

    // Each block's outcome as it happens; description is empty for an
    // extracted block, the reason for a skipped one and the extraction's own
    // description of a failure.
    virtual void BlockFinished(const BatchItem& /*item*/, BatchOutcome /*outcome*/,
                               const std::string& /*description*/) {}

    virtual void DoEvents() = 0;
    virtual bool Cancelled() const = 0;
    virtual void ClearCancelled() = 0;
};

} // namespace korvex
