/*
 * Builds the batch's log text from its counters and kept failures. A batch without failure or
 * abort gets the counts line alone; otherwise the abort, counts and failure lines are joined into
 * one error entry.
 */
#include "operations/batch/BatchSummary.h"

#include "operations/LogEntry.h"

namespace korvex {

std::string BatchSummary::CountsLine(const std::string& folder) const {
    return "Blocks extracted to " + folder + ": " + std::to_string(Extracted) + " of " +
           std::to_string(Planned) + "; skipped: " + std::to_string(Skipped) +
           "; failed: " + std::to_string(Failed) + ".";
}

std::string BatchSummary::FailureLine(const BatchFailure& failure) {
    return "Block " + std::to_string(failure.BlockNumber) + " (" + failure.FileName +
           "): " + failure.Description;
}

std::string BatchSummary::Entry(const std::string& folder, int32_t bufferSize) const {
    if (Succeeded()) {
        return LogEntry::Entry(LogEntry::DoneHeading, CountsLine(folder));
    }
    std::string lines;
    if (Aborted) {
        // The counts line follows in every case, so the break goes after this one; later lines put
        // theirs in front, leaving none at the end.
        lines.append(LogEntry::ExtractionAborted).append(LogEntry::NewLine);
    }
    lines.append(CountsLine(folder));
    for (const BatchFailure& failure : Failures) {
        lines.append(LogEntry::NewLine).append(FailureLine(failure));
    }
    // Failed counts past the kept descriptions: 8 failures with 5 kept add "... and 3 more failed
    // blocks."
    if (Failed > static_cast<int>(Failures.size())) {
        lines.append(LogEntry::NewLine)
            .append("... and " + std::to_string(Failed - static_cast<int>(Failures.size())) +
                    " more failed blocks.");
    }
    return Failed > 0 ? LogEntry::ExtractionError(lines, bufferSize) : LogEntry::Error(lines);
}

} // namespace korvex
