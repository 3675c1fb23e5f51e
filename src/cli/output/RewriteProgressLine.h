#pragma once

#include "cli/output/TerminalProgress.h"

#include "io/Progress.h"
#include "operations/batch/BatchItem.h"

#include <string>

namespace korvex::cli {

// The progress of writing a new archive as the batch's line on a terminal
// (percentage, bytes, rate, the file's name), and Ctrl-C as the stop.
class RewriteProgressLine : public Progress {
public:
    RewriteProgressLine(bool draw, const std::string& fileName);

    void Begin(int64_t total) override;
    bool Advance(int64_t done, int64_t total) override;

private:
    TerminalProgress line_;
    BatchItem item_;
};

} // namespace korvex::cli
