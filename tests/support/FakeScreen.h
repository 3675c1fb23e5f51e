#pragma once

#include "format/BlockTables.h"
#include "operations/OperationOutcome.h"
#include "operations/OperationScreen.h"
#include "operations/load/BlockRows.h"
#include "operations/load/LoadDirectory.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvex::test {

// Records every call the archive operations make to the screen, in order:
// the rows of a load, the progress window (through ScreenProgress) and the
// log the test's own reporting writes.
class FakeScreen : public OperationScreen, public BlockRows {
public:
    struct Row {
        int32_t blockNumber;
        std::string name;
        int32_t size;
        bool operator==(const Row&) const = default;
    };

    // A directory load reported as the window reports it: the rows and the
    // progress on this screen, then the load's one log entry. ahead: when
    // the records are read ahead, and how far.
    OperationOutcome LoadAndLog(const std::string& archivePath, BlockTables& tables,
                                const LoadReadAhead& ahead = {});

    // A single extraction reported as the window reports it: the progress
    // on this screen, then the extraction's one log entry.
    OperationOutcome ExtractAndLog(int32_t blockNumber, const std::string& outputPath,
                                   const BlockTables& tables, int32_t bufferSize);

    // A text view's read reported as the window reports it: a failure's one
    // log entry.
    OperationOutcome ViewAndLog(int32_t blockNumber, const BlockTables& tables, std::string& text);

    void AddFileItem(int32_t blockNumber, std::string_view name, int32_t size) override;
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
    bool progressVisible = false;
    int eventPasses = 0;
    std::vector<Row> rows;
    std::vector<int> bars;
    std::vector<std::string> log;
    std::vector<std::string> calls; // every call by name, in order
};

} // namespace korvex::test
