#include "cli/output/RewriteProgressLine.h"

#include "cli/Interrupt.h"

namespace korvex::cli {

RewriteProgressLine::RewriteProgressLine(bool draw, const std::string& fileName) : line_(draw) {
    item_.FileName = fileName;
    line_.ShowProgress();
}

RewriteProgressLine::~RewriteProgressLine() {
    line_.HideProgress();
}

bool RewriteProgressLine::Advance(int64_t done, int64_t total) {
    BatchProgress progress;
    progress.BytesDone = done;
    progress.BytesTotal = total;
    progress.BlocksTotal = 1;
    progress.Current = &item_;
    line_.Progress(progress);
    return !Interrupt::Requested();
}

} // namespace korvex::cli
