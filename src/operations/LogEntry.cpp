#include "operations/LogEntry.h"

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
    case OperationOutcome::Status::Failed:
        break;
    }
    return ExtractionError(outcome.Sentence(), bufferSize);
}

std::string LogEntry::Load(const OperationOutcome& outcome, int32_t count) {
    return outcome.IsDone() ? Loaded(count) : Failure(outcome, LoadAborted);
}

std::string LogEntry::Reason(const OperationOutcome& outcome, std::string_view abortText) {
    return outcome.IsCancelled() ? std::string(abortText) : outcome.Sentence();
}

std::string LogEntry::Failure(const OperationOutcome& outcome, std::string_view abortText) {
    return Error(Reason(outcome, abortText));
}

std::string LogEntry::Shown(std::string_view text) {
    std::string shown;
    std::size_t characters = 0; // of the line so far
    bool cut = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char byte = text[i];
        if (byte == '\n') {
            characters = 0;
            cut = false;
            shown.push_back(byte);
            continue;
        }
        if (cut) {
            continue;
        }
        // A code point starts at every byte but a continuation byte.
        const bool starts = (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
        if (starts && characters == MaxShownLine && byte != '\r') {
            shown.append("\xE2\x80\xA6"); // …
            cut = true;
            continue;
        }
        if (starts && byte != '\r') {
            ++characters;
        }
        shown.push_back(byte);
    }
    return shown;
}

} // namespace korvex
