#pragma once

#include "io/Progress.h"
#include "operations/OperationScreen.h"
#include "operations/ProgressGuard.h"

#include <cstdint>

namespace korvex {

// The one progress protocol on a progress window: Begin shows the window,
// every Advance sets the bar to the operation's share (rule: LoadPercent or
// CopyPercent), lets pending events run and asks the cancel flag; the window
// is hidden again by Finish, or when this goes on any path out.
class ScreenProgress : public Progress {
public:
    using Rule = uint8_t (*)(int64_t done, int64_t total);

    ScreenProgress(ProgressScreen& screen, Rule rule)
        : screen_(screen), rule_(rule), shown_(screen) {}

    void Begin(int64_t) override { shown_.Show(); }
    bool Advance(int64_t done, int64_t total) override {
        screen_.SetBar(rule_(done, total));
        screen_.DoEvents();
        return !screen_.Cancelled();
    }
    // Hides the window now, before the caller reports.
    void Finish() { shown_.Hide(); }

private:
    ProgressScreen& screen_;
    Rule rule_;
    ProgressGuard shown_;
};

} // namespace korvex
