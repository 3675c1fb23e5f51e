#pragma once

#include "io/Progress.h"
#include "operations/batch/BatchProgress.h"
#include "operations/batch/BatchWatcher.h"

#include <chrono>
#include <string>

namespace korvex::cli {

// The batch's progress as one line on standard error, redrawn at most ten
// times a second: percentage, a bar, bytes written of the whole, the rate and
// the file being written. Drawn only on a terminal that can redraw a line;
// skipped and failed blocks are reported on standard error either way.
class TerminalProgress : public Progress, public BatchWatcher {
public:
    // What the progress counts: bytes, or blocks for a batch that holds no
    // bytes (its line then shows no byte figures moving).
    enum class Units { Bytes, Blocks };

    explicit TerminalProgress(bool draw, Units units = Units::Bytes);
    ~TerminalProgress() override;
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    static bool StandardErrorIsTerminal();
    // Whether the line is drawn: standard error is a terminal that knows the
    // codes redrawing it takes, which TERM=dumb (or no TERM) does not.
    static bool DrawsOnStandardError();

    void Begin(int64_t total) override;
    // Draws the line (at most ten times a second); false once Ctrl-C came.
    bool Advance(int64_t done, int64_t total) override;
    void BlockStarted(const BatchItem& item) override;
    void BlockFinished(const BatchItem& item, BatchOutcome outcome,
                       const std::string& description) override;
    // Takes the line off the terminal (also when this goes).
    void Erase();

    // The line for a state after seconds, at most width - 1 columns wide.
    static std::string Line(const BatchProgress& progress, double seconds, int width);
    // "512 B", "12.3 KiB", "1.5 MiB", "2.0 GiB" (SizeText, for a rate too).
    static std::string Bytes(double bytes);

private:
    using Clock = std::chrono::steady_clock;

    void Draw();
    static int Width();

    bool draw_;
    Units units_;
    bool drawn_ = false;
    Clock::time_point start_{};
    Clock::time_point lastDraw_{};
    BatchProgress last_{};
    std::string current_; // the file name of last_.Current, kept past its item
};

} // namespace korvex::cli
