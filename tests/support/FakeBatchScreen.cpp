/*
 * Appends each call's name to calls and keeps its arguments or the state it sets, so a test can
 * check both order and content. DoEvents hands control to the test through onEvents, where it can
 * set cancelled.
 */
#include "FakeBatchScreen.h"

namespace korvex::test {

void FakeBatchScreen::ShowProgress() {
    calls.push_back("ShowProgress");
    progressVisible = true;
}

void FakeBatchScreen::HideProgress() {
    calls.push_back("HideProgress");
    progressVisible = false;
}

void FakeBatchScreen::Progress(const BatchProgress& progress) {
    calls.push_back("Progress");
    // Copies the values out, so a report stays valid after the call; a null Current is stored as
    // block 0.
    reports.push_back({progress.BytesDone, progress.BytesTotal, progress.BlocksDone,
                       progress.Percent(),
                       progress.Current != nullptr ? progress.Current->BlockNumber : 0});
}

void FakeBatchScreen::BlockFinished(const BatchItem& item, BatchOutcome outcome,
                                    const std::string& description) {
    calls.push_back("BlockFinished");
    finished.push_back({item.BlockNumber, item.FileName, outcome, description});
}

void FakeBatchScreen::DoEvents() {
    calls.push_back("DoEvents");
    ++eventPasses;
    if (onEvents) {
        onEvents(*this, eventPasses);
    }
}

void FakeBatchScreen::ClearCancelled() {
    calls.push_back("ClearCancelled");
    cancelled = false;
}

} // namespace korvex::test
