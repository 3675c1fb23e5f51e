#pragma once

#include "operations/batch/BatchScreen.h"

#include <chrono>
#include <string>

namespace korvex::cli {

// The batch's progress as one line on standard error, redrawn at most ten
// times a second: percentage, a bar, bytes written of the whole, the rate and
// the file being written. Drawn only on a terminal that can redraw a line;
// skipped and failed blocks are reported on standard error either way.
class TerminalProgress : public BatchScreen {
public:
    explicit TerminalProgress(bool draw);

    static bool StandardErrorIsTerminal();
    // Whether the line is drawn: standard error is a terminal that knows the
    // codes redrawing it takes, which TERM=dumb (or no TERM) does not.
    static bool DrawsOnStandardError();

    void ShowProgress() override;
    void HideProgress() override;
    void Progress(const BatchProgress& progress) override;
    void BlockFinished(const BatchItem& item, BatchOutcome outcome,
                       const std::string& description) override;
    void DoEvents() override {}
    bool Cancelled() const override;
    // A Ctrl-C that came before the batch started still counts.
    void ClearCancelled() override {}

    // The line for a state after seconds, at most width - 1 columns wide.
    static std::string Line(const BatchProgress& progress, double seconds, int width);
    // "512 B", "12.3 KiB", "1.5 MiB", "2.0 GiB" (SizeText, for a rate too).
    static std::string Bytes(double bytes);

private:
    using Clock = std::chrono::steady_clock;

    void Draw();
    void Erase();
    static int Width();

    bool draw_;
    bool drawn_ = false;
    Clock::time_point start_{};
    Clock::time_point lastDraw_{};
    BatchProgress last_{};
    std::string current_; // the file name of last_.Current, kept past its item
};

} // namespace korvex::cli
