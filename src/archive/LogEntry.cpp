/*
 * Builds the texts of log entries as a heading, a line break and a line of text. Entry joins the
 * parts and the other methods choose the heading and wording; Extraction and Failure map an
 * OperationOutcome onto them.
 */
#include "LogEntry.h"

namespace korvex {

std::string LogEntry::Entry(std::string_view heading, std::string_view line) {
    std::string entry;
    entry.reserve(heading.size() + NewLine.size() + line.size());
    entry.append(heading).append(NewLine).append(line);
    return entry;
}

std::string LogEntry::Error(std::string_view description) {
    return Entry(ErrorHeading, description);
}

std::string LogEntry::ExtractionError(std::string_view description, int32_t bufferSize) {
    // The buffer size goes on a line of its own, below the description.
    return Error(description).append(NewLine).append(Buffer).append(std::to_string(bufferSize));
}

std::string LogEntry::Loaded(int32_t count) {
    return Entry(LoadedHeading, std::to_string(count).append(Blocks));
}

std::string LogEntry::Done(std::string_view outputPath) {
    return Entry(DoneHeading, std::string(outputPath).append(Extracted));
}

std::string LogEntry::Extraction(const OperationOutcome& outcome, std::string_view outputPath,
                                 int32_t bufferSize) {
    switch (outcome.State) {
    case OperationOutcome::Status::Done:
        return Done(outputPath);
    case OperationOutcome::Status::Cancelled:
        return Error(ExtractionAborted);
    // Leaves the switch for the return below, which thus also serves a State outside the three
    // cases and keeps every path returning a string.
    case OperationOutcome::Status::Failed:
        break;
    }
    return ExtractionError(outcome.Sentence(), bufferSize);
}

std::string LogEntry::Failure(const OperationOutcome& outcome, std::string_view abortText) {
    return Error(outcome.IsCancelled() ? std::string(abortText) : outcome.Sentence());
}

} // namespace korvex
