#pragma once

#include "operations/ArchiveScreen.h"

#include <cstdint>
#include <functional>
#include <string>

namespace korvex {

// The screen of a directory load with no window: the rows counted, the last
// log entry kept, and cancelled, when given, asked whether to stop. A cancel
// that came before the work started still counts.
class QuietScreen : public ArchiveScreen {
public:
    explicit QuietScreen(std::function<bool()> cancelled = {});

    void AddFileItem(int32_t, std::string_view, int32_t) override { ++rows; }
    void ClearList() override { rows = 0; }
    void FocusList() override {}
    void SetExtractEnabled(bool) override {}
    void SetViewEnabled(bool) override {}
    void ShowProgress() override {}
    void HideProgress() override {}
    void SetBar(uint8_t) override {}
    void AddLog(const std::string& text) override { entry = text; }
    void DoEvents() override {}
    bool Cancelled() const override;
    void ClearCancelled() override {}

    int32_t rows = 0;
    std::string entry;

private:
    std::function<bool()> cancelled_;
};

} // namespace korvex
