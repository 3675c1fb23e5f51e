/*
 * Turns the counters and stored failures of a batch extraction into text for the log. LogEntry
 * stops after a heading and the counts when Succeeded() holds; otherwise it stacks the error
 * heading, an abort line if the batch was aborted, the counts and one line per stored failure.
 */
#include "BatchSummary.h"

#include "LogText.h"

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

std::string BatchSummary::LogEntry(const std::string& folder, int32_t bufferSize) const {
    std::string entry;
    if (Succeeded()) {
        entry.append(LogText::DoneHeading).append(LogText::NewLine).append(CountsLine(folder));
        return entry;
    }
    entry.append(LogText::ErrorHeading);
    if (Aborted) {
        entry.append(LogText::NewLine).append(LogText::ExtractionAborted);
    }
    entry.append(LogText::NewLine).append(CountsLine(folder));
    for (const BatchFailure& failure : Failures) {
        entry.append(LogText::NewLine).append(FailureLine(failure));
    }
    // Failed may exceed the stored list: with Failed at 12 and 10 entries in Failures, the line
    // reads "... and 2 more failed blocks."
    if (Failed > static_cast<int>(Failures.size())) {
        entry.append(LogText::NewLine)
            .append("... and " + std::to_string(Failed - static_cast<int>(Failures.size())) +
                    " more failed blocks.");
    }
    if (Failed > 0) {
        entry.append(LogText::NewLine).append(LogText::Buffer).append(std::to_string(bufferSize));
    }
    return entry;
}

} // namespace korvex
