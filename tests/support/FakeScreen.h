#pragma once

#include "operations/ArchiveScreen.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvex::test {

// Records every call the archive operations make to the screen, in order.
class FakeScreen : public ArchiveScreen {
public:
    struct Row {
        int32_t blockNumber;
        std::string name;
        int32_t size;
        bool operator==(const Row&) const = default;
    };

    void AddFileItem(int32_t blockNumber, std::string_view name, int32_t size) override;
    void ClearList() override;
    void FocusList() override;
    void SetExtractEnabled(bool enabled) override;
    void SetViewEnabled(bool enabled) override;
    void ShowProgress() override;
    void HideProgress() override;
    void SetBar(uint8_t percent) override;
    void AddLog(const std::string& text) override;
    void DoEvents() override;
    bool Cancelled() const override { return cancelled; }
    void ClearCancelled() override;

    // Runs at every event pass with its number, counted from 1; a test sets
    // cancelled there to press Cancel at a chosen step.
    std::function<void(FakeScreen&, int pass)> onEvents;

    bool cancelled = false;
    bool extractEnabled = false;
    bool viewEnabled = false;
    bool progressVisible = false;
    int eventPasses = 0;
    std::vector<Row> rows;
    std::vector<int> bars;
    std::vector<std::string> log;
    std::vector<std::string> calls; // every call by name, in order
};

} // namespace korvex::test
