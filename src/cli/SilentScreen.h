#pragma once

#include "archive/ArchiveScreen.h"

#include <cstdint>
#include <string>

namespace korvex::cli {

// The screen of a directory load in korvex-cli: no window, the rows counted,
// the log entry kept, and Ctrl-C as the cancel flag.
class SilentScreen : public ArchiveScreen {
public:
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
    // A Ctrl-C that came before the work started still counts.
    void ClearCancelled() override {}

    int32_t rows = 0;
    std::string entry;
};

} // namespace korvex::cli
