/*
 * Forwards a rewrite's progress to a TerminalProgress, after handing it the output's file name
 * once as the item being written.
 */
#include "cli/output/RewriteProgressLine.h"

namespace korvex::cli {

RewriteProgressLine::RewriteProgressLine(bool draw, const std::string& fileName) : line_(draw) {
    item_.FileName = fileName;
    line_.BlockStarted(item_);
}

void RewriteProgressLine::Begin(int64_t total) {
    line_.Begin(total);
}

bool RewriteProgressLine::Advance(int64_t done, int64_t total) {
    return line_.Advance(done, total);
}

} // namespace korvex::cli
