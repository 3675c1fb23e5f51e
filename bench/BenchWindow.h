#pragma once

#include "BenchPrompts.h"

#include "settings/Settings.h"
#include "ui/windows/frmMain.h"

#include <cstdint>
#include <memory>
#include <string>

namespace korvex::bench {

// The real main window over one archive, shown on the offscreen platform,
// with a save dialog that answers with a fixed path.
class BenchWindow {
public:
    explicit BenchWindow(const std::string& archive, int32_t bufferSize = 2048);

    // One small load, so the one-time set-up of fonts, icons and the progress
    // window is not counted against a measured operation.
    void WarmUp();
    // Presses "Go" and returns when the load has returned.
    void Go();
    // Makes row (from 0) the selected one.
    void Select(int row);
    // Lets events run for the given time.
    static void Settle(int milliseconds);

    frmMain& Window() { return *window_; }
    BenchPrompts& Answers() { return prompts_; }

private:
    Settings settings_;
    BenchPrompts prompts_;
    std::unique_ptr<frmMain> window_;
};

} // namespace korvex::bench
