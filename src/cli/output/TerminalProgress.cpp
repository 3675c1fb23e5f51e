/*
 * Keeps the latest counts and file name of a running job and paints them as one self-overwriting
 * line on standard error. Begin starts the clock and clears the counts, Advance stores new counts
 * and paints when the interval has passed, and BlockStarted only changes the name that the next
 * paint shows. The message about a skipped or failed block erases the line first and paints it
 * again afterwards; drawn_ records whether a line is there.
 */
#include "cli/output/TerminalProgress.h"

#include "cli/Interrupt.h"

#include "operations/SizeText.h"
#include "operations/batch/BatchSummary.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace korvex::cli {

namespace {

constexpr auto RedrawInterval = std::chrono::milliseconds(100);
constexpr int BarWidth = 20;

// Keeps the first columns of a UTF-8 text, one column a character.
std::string FirstColumns(const std::string& text, int columns) {
    int seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A byte of the form 10xxxxxx continues a character, so only the other bytes are counted.
        // With 2 columns, "aéb" is cut at byte 3, before "b" and not inside "é".
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == columns) {
            return text.substr(0, i);
        }
    }
    return text;
}

} // namespace

TerminalProgress::TerminalProgress(bool draw, Units units) : draw_(draw), units_(units) {}

TerminalProgress::~TerminalProgress() {
    Erase();
}

bool TerminalProgress::StandardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

bool TerminalProgress::DrawsOnStandardError() {
    const char* term = std::getenv("TERM");
    return StandardErrorIsTerminal() && term != nullptr && term[0] != '\0' &&
           std::strcmp(term, "dumb") != 0;
}

int TerminalProgress::Width() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

std::string TerminalProgress::Bytes(double bytes) {
    return SizeText::Of(bytes > 0.0 ? static_cast<uint64_t>(std::llround(bytes)) : 0);
}

std::string TerminalProgress::Line(const BatchProgress& progress, double seconds, int width) {
    const int percent = progress.Percent();
    // The division rounds down: 47 percent gives 47 * 20 / 100 = 9 '#', and resize fills the other
    // 11 places with '.'.
    std::string bar(static_cast<std::size_t>(percent * BarWidth / 100), '#');
    bar.resize(BarWidth, '.');
    const double rate = seconds > 0.0 ? static_cast<double>(progress.BytesDone) / seconds : 0.0;
    char head[160];
    std::snprintf(head, sizeof head, "%3d%% [%s] %s / %s  %s/s  ", percent, bar.c_str(),
                  Bytes(static_cast<double>(progress.BytesDone)).c_str(),
                  Bytes(static_cast<double>(progress.BytesTotal)).c_str(), Bytes(rate).c_str());
    std::string line = head;
    if (progress.Current != nullptr) {
        line += progress.Current->FileName;
    }
    // One column stays free, so that a full line does not wrap onto a second row that '\r' could
    // not get back to.
    return FirstColumns(line, width - 1);
}

void TerminalProgress::Begin(int64_t total) {
    start_ = Clock::now();
    // Set one interval back so that the first Advance paints at once.
    lastDraw_ = start_ - RedrawInterval;
    last_ = {};
    if (units_ == Units::Bytes) {
        last_.BytesTotal = total;
    } else {
        last_.BlocksTotal = static_cast<int>(total);
    }
}

bool TerminalProgress::Advance(int64_t done, int64_t total) {
    // A Ctrl-C that came before the work started still counts.
    if (draw_) {
        if (units_ == Units::Bytes) {
            last_.BytesDone = done;
            last_.BytesTotal = total;
        } else {
            last_.BlocksDone = static_cast<int>(done);
            last_.BlocksTotal = static_cast<int>(total);
        }
        const auto now = Clock::now();
        if (now - lastDraw_ >= RedrawInterval) {
            lastDraw_ = now;
            Draw();
        }
    }
    // Asked even when nothing is drawn, so Ctrl-C also stops a job whose output is redirected.
    return !Interrupt::Requested();
}

void TerminalProgress::BlockStarted(const BatchItem& item) {
    current_ = item.FileName;
}

void TerminalProgress::BlockFinished(const BatchItem& item, BatchOutcome outcome,
                                     const std::string& description) {
    if (outcome != BatchOutcome::Skipped && outcome != BatchOutcome::Failed) {
        return;
    }
    // Erase clears drawn_, so whether a line was there is noted first.
    const bool redraw = drawn_;
    Erase();
    const BatchFailure failure{item.BlockNumber, item.FileName, description};
    if (outcome == BatchOutcome::Skipped) {
        std::fprintf(stderr, "korvex-cli: skipped: %s\n",
                     BatchSummary::FailureLine(failure).c_str());
    } else {
        std::fprintf(stderr, "korvex-cli: %s\n", BatchSummary::FailureLine(failure).c_str());
    }
    std::fflush(stderr);
    if (redraw) {
        Draw();
    }
}

void TerminalProgress::Draw() {
    // Line reads the name through a pointer, so a local item lends it for this call and last_
    // keeps no pointer to an item that may be gone.
    BatchItem shown;
    BatchProgress progress = last_;
    shown.FileName = current_;
    progress.Current = &shown;
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    std::fprintf(stderr, "\r%s\x1b[K", Line(progress, seconds, Width()).c_str());
    std::fflush(stderr);
    drawn_ = true;
}

void TerminalProgress::Erase() {
    if (drawn_) {
        std::fputs("\r\x1b[K", stderr);
        std::fflush(stderr);
        drawn_ = false;
    }
}

} // namespace korvex::cli
