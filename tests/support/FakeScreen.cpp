#include "FakeScreen.h"

#include "operations/LogEntry.h"
#include "operations/Percent.h"
#include "operations/ScreenProgress.h"
#include "operations/extract/ExtractBlock.h"
#include "operations/load/LoadDirectory.h"
#include "viewing/ViewBlockText.h"

namespace korvex::test {

OperationOutcome FakeScreen::LoadAndLog(const std::string& archivePath, BlockTables& tables,
                                        const LoadReadAhead& ahead) {
    OperationOutcome outcome;
    {
        ScreenProgress progress(*this, LoadPercent);
        outcome = LoadDirectory(archivePath, tables, *this, progress, ahead);
    }
    AddLog(LogEntry::Load(outcome, tables.Count()));
    return outcome;
}

OperationOutcome FakeScreen::ExtractAndLog(int32_t blockNumber, const std::string& outputPath,
                                           const BlockTables& tables, int32_t bufferSize) {
    ClearCancelled();
    OperationOutcome outcome;
    {
        ScreenProgress progress(*this, CopyPercent);
        outcome = ExtractBlock(blockNumber, outputPath, tables, bufferSize, progress);
    }
    AddLog(LogEntry::Extraction(outcome, outputPath, bufferSize));
    return outcome;
}

OperationOutcome FakeScreen::ViewAndLog(int32_t blockNumber, const BlockTables& tables,
                                        std::string& text) {
    const OperationOutcome outcome = ViewBlockText(blockNumber, tables, text);
    if (!outcome.IsDone()) {
        AddLog(LogEntry::Failure(outcome, {}));
    }
    return outcome;
}

void FakeScreen::AddFileItem(int32_t blockNumber, std::string_view name, int32_t size) {
    calls.push_back("AddFileItem");
    rows.push_back({blockNumber, std::string(name), size});
}

void FakeScreen::ShowProgress() {
    calls.push_back("ShowProgress");
    progressVisible = true;
}

void FakeScreen::HideProgress() {
    calls.push_back("HideProgress");
    progressVisible = false;
}

void FakeScreen::SetBar(uint8_t percent) {
    calls.push_back("SetBar");
    bars.push_back(percent);
}

void FakeScreen::AddLog(const std::string& text) {
    calls.push_back("AddLog");
    log.push_back(text);
}

void FakeScreen::DoEvents() {
    calls.push_back("DoEvents");
    // Raised before the callback, so the first pass is number 1.
    ++eventPasses;
    if (onEvents) {
        onEvents(*this, eventPasses);
    }
}

void FakeScreen::ClearCancelled() {
    calls.push_back("ClearCancelled");
    cancelled = false;
}

} // namespace korvex::test
