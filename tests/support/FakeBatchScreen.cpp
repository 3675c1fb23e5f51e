#include "FakeBatchScreen.h"

#include "operations/Percent.h"

namespace korvex::test {

void FakeBatchScreen::Begin(int64_t total) {
    calls.push_back("Begin");
    begins.push_back(total);
}

bool FakeBatchScreen::Advance(int64_t done, int64_t total) {
    calls.push_back("Advance");
    reports.push_back(
        {done, total, static_cast<int>(finished.size()), CopyPercent(done, total), current_});
    ++eventPasses;
    if (onEvents) {
        onEvents(*this, eventPasses);
    }
    return !cancelled;
}

void FakeBatchScreen::BlockStarted(const BatchItem& item) {
    calls.push_back("BlockStarted");
    current_ = item.BlockNumber;
}

void FakeBatchScreen::BlockFinished(const BatchItem& item, BatchOutcome outcome,
                                    const std::string& description) {
    calls.push_back("BlockFinished");
    finished.push_back({item.BlockNumber, item.FileName, outcome, description});
}

} // namespace korvex::test
