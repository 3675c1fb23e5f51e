#pragma once

#include "operations/OperationScreen.h"

namespace korvex {

// Shows the progress window for an operation and hides it again on every
// path out, also when the operation fails or throws.
class ProgressGuard {
public:
    explicit ProgressGuard(ProgressScreen& screen) : screen_(screen) {}
    ~ProgressGuard() {
        try {
            Hide();
        } catch (...) {
            // The screen refused; the operation's own failure is reported instead.
        }
    }
    ProgressGuard(const ProgressGuard&) = delete;
    ProgressGuard& operator=(const ProgressGuard&) = delete;

    void Show() {
        screen_.ShowProgress();
        shown_ = true;
    }
    void Hide() {
        if (shown_) {
            shown_ = false;
            screen_.HideProgress();
        }
    }

private:
    ProgressScreen& screen_;
    bool shown_ = false;
};

} // namespace korvex
