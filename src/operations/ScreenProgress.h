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
//
// A load and a single extraction set the bar at every step, also to the same
// value; a batch, whose steps are many and small, sets it from 0 at its
// begin and then only when the share changes.
class ScreenProgress : public Progress {
public:
    using Rule = uint8_t (*)(int64_t done, int64_t total);
    enum class Bar { EveryStep, WhenChanged };

    ScreenProgress(ProgressScreen& screen, Rule rule, Bar bar = Bar::EveryStep)
        : screen_(screen), rule_(rule), bar_(bar), shown_(screen) {}

    void Begin(int64_t total) override {
        shown_.Show();
        if (bar_ == Bar::WhenChanged) {
            SetBar(rule_(0, total));
        }
    }
    bool Advance(int64_t done, int64_t total) override {
        SetBar(rule_(done, total));
        screen_.DoEvents();
        return !screen_.Cancelled();
    }
    // Hides the window now, before the caller reports.
    void Finish() { shown_.Hide(); }

private:
    void SetBar(uint8_t percent) {
        if (bar_ == Bar::EveryStep || percent != last_) {
            last_ = percent;
            screen_.SetBar(percent);
        }
    }

    ProgressScreen& screen_;
    Rule rule_;
    Bar bar_;
    ProgressGuard shown_;
    int last_ = -1; // the share last set, for WhenChanged
};

} // namespace korvex
