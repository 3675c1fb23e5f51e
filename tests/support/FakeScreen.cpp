/*
 * Turns screen calls into a record: calls takes a name for each, and rows, bars, log and the flags
 * hold what was passed. DoEvents runs the test's onEvents, which can set cancelled so that the
 * operation sees it at its next check.
 */
#include "FakeScreen.h"

namespace korvex::test {

void FakeScreen::AddFileItem(int32_t blockNumber, std::string_view name, int32_t size) {
    calls.push_back("AddFileItem");
    rows.push_back({blockNumber, std::string(name), size});
}

void FakeScreen::ClearList() {
    calls.push_back("ClearList");
    // Rows from before a clear are lost here, though their AddFileItem entries stay in calls.
    rows.clear();
}

void FakeScreen::FocusList() {
    calls.push_back("FocusList");
}

void FakeScreen::SetExtractEnabled(bool enabled) {
    calls.push_back(enabled ? "EnableExtract" : "DisableExtract");
    extractEnabled = enabled;
}

void FakeScreen::SetViewEnabled(bool enabled) {
    calls.push_back(enabled ? "EnableView" : "DisableView");
    viewEnabled = enabled;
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
