/*
 * Reports one block's copied bytes as progress of the whole batch.
 */
#include "operations/batch/BatchBlockScreen.h"

namespace korvex {

BatchBlockScreen::BatchBlockScreen(BatchScreen& batch, BatchProgress& progress)
    : batch_(batch), progress_(progress) {}

void BatchBlockScreen::Begin(int64_t bytesBefore) {
    bytesBefore_ = bytesBefore;
    pieces_ = 0;
}

void BatchBlockScreen::PieceCopied(int32_t copied, int32_t /*size*/) {
    ++pieces_;
    // copied is the block's running total, so it is set, not added up.
    progress_.BytesDone = bytesBefore_ + copied;
    batch_.Progress(progress_);
}

} // namespace korvex
