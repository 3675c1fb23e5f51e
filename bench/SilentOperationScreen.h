#pragma once

#include "operations/OperationScreen.h"

#include <string>

// An extraction's screen that shows nothing and never cancels: what is left
// of an extraction when the screen costs nothing.
class SilentOperationScreen : public korvex::OperationScreen {
public:
    void AddLog(const std::string& text) override { lastEntry = text; }
    void ShowProgress() override {}
    void HideProgress() override {}
    void SetBar(uint8_t) override {}
    void DoEvents() override {}
    bool Cancelled() const override { return false; }
    void ClearCancelled() override {}

    std::string lastEntry;
};
