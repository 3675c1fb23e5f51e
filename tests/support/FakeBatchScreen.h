#pragma once

#include "operations/batch/BatchScreen.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvex::test {

// Records what a batch extraction shows, in order.
class FakeBatchScreen : public BatchScreen {
public:
    struct Report {
        int64_t bytesDone;
        int64_t bytesTotal;
        int blocksDone;
        int percent;
        int32_t currentBlock; // 0 when none
        bool operator==(const Report&) const = default;
    };
    struct Finished {
        int32_t blockNumber;
        std::string fileName;
        BatchOutcome outcome;
        std::string description;
    };

    void ShowProgress() override;
    void HideProgress() override;
    void Progress(const BatchProgress& progress) override;
    void BlockFinished(const BatchItem& item, BatchOutcome outcome,
                       const std::string& description) override;
    void DoEvents() override;
    bool Cancelled() const override { return cancelled; }
    void ClearCancelled() override;

    // Runs at every event pass with its number, counted from 1.
    std::function<void(FakeBatchScreen&, int pass)> onEvents;

    bool cancelled = false;
    bool progressVisible = false;
    int eventPasses = 0;
    std::vector<Report> reports;
    std::vector<Finished> finished;
    std::vector<std::string> calls;
};

} // namespace korvex::test
