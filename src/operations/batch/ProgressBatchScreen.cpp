/*
 * Passes a batch's percentage to the window's bar only when it differs from the last one passed.
 */
#include "operations/batch/ProgressBatchScreen.h"

namespace korvex {

void ProgressBatchScreen::Progress(const BatchProgress& progress) {
    const uint8_t percent = progress.Percent();
    if (percent != shown_) {
        shown_ = percent;
        screen_.SetBar(percent);
    }
}

} // namespace korvex
