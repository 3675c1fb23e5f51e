#pragma once

#include "io/Progress.h"
#include "operations/batch/BatchWatcher.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvex::test {

// Records what a batch extraction reports, in order: each step of its
// progress is one event pass, where a test may press Cancel.
class FakeBatchScreen : public Progress, public BatchWatcher {
public:
    struct Report {
        int64_t done;
        int64_t total;
        int blocksDone; // blocks finished before the step
        int percent;
        int32_t currentBlock; // the block started last, 0 before the first
        bool operator==(const Report&) const = default;
    };
    struct Finished {
        int32_t blockNumber;
        std::string fileName;
        BatchOutcome outcome;
        std::string description;
    };

    void Begin(int64_t total) override;
    bool Advance(int64_t done, int64_t total) override;
    void BlockStarted(const BatchItem& item) override;
    void BlockFinished(const BatchItem& item, BatchOutcome outcome,
                       const std::string& description) override;

    // Runs at every event pass with its number, counted from 1.
    std::function<void(FakeBatchScreen&, int pass)> onEvents;
    bool cancelled = false;
    int eventPasses = 0;
    std::vector<int64_t> begins; // the totals Begin was given
    std::vector<Report> reports;
    std::vector<Finished> finished;
    std::vector<std::string> calls;

private:
    int32_t current_ = 0;
};

} // namespace korvex::test
