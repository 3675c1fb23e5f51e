#include "operations/LogEntry.h"

#include <algorithm>
#include <vector>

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

namespace {

constexpr std::string_view Ellipsis = "\xE2\x80\xA6"; // …

// A stretch of a line, in code points: [First, End).
struct Part {
    std::size_t First = 0;
    std::size_t End = 0;
    std::size_t Keep = 0; // code points kept when shortened, else 0
    std::size_t Tail = 0; // of those, at its end
    std::size_t Length() const { return End - First; }
};

// The line's parts: the text between a pair of double quotes, and outside
// quotes every run without spaces.
std::vector<Part> PartsOf(std::string_view line, const std::vector<std::size_t>& starts) {
    std::vector<Part> parts;
    const std::size_t count = starts.size();
    std::size_t i = 0;
    while (i < count) {
        const char c = line[starts[i]];
        if (c == ' ') {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        if (c == '"') {
            while (end < count && line[starts[end]] != '"') {
                ++end;
            }
            if (end < count) { // a closing quote: the part is what stands between
                parts.push_back({i + 1, end});
                i = end + 1;
                continue;
            }
            end = i + 1; // an unpaired quote starts a run like any character
        }
        while (end < count && line[starts[end]] != ' ' && line[starts[end]] != '"') {
            ++end;
        }
        parts.push_back({i, end});
        i = end;
    }
    return parts;
}

// How many code points of a shortened part stay at its end: a path keeps its
// file name (from the last slash) where the beginning keeps some room too,
// anything else half of what it keeps.
std::size_t TailOf(std::string_view line, const std::vector<std::size_t>& starts,
                   const Part& part) {
    for (std::size_t i = part.End; i > part.First; --i) {
        if (line[starts[i - 1]] == '/') {
            const std::size_t name = part.End - (i - 1);
            if (name + LogEntry::MinShownPart / 2 <= part.Keep) {
                return name;
            }
            break;
        }
    }
    return part.Keep / 2;
}

std::string ShortLine(std::string_view line) {
    std::vector<std::size_t> starts; // the byte offset of every code point
    for (std::size_t i = 0; i < line.size(); ++i) {
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) {
            starts.push_back(i);
        }
    }
    if (starts.size() <= LogEntry::MaxShownLine) {
        return std::string(line);
    }
    std::vector<Part> parts = PartsOf(line, starts);
    std::vector<std::size_t> order(parts.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return parts[a].Length() > parts[b].Length();
    });
    std::size_t excess = starts.size() - LogEntry::MaxShownLine;
    for (const std::size_t index : order) {
        Part& part = parts[index];
        // Shortened, a part takes what it keeps and the "…".
        if (excess == 0 || part.Length() <= LogEntry::MinShownPart + 1) {
            break;
        }
        const std::size_t room = part.Length() - 1 - LogEntry::MinShownPart;
        const std::size_t saved = std::min(excess, room);
        part.Keep = part.Length() - 1 - saved;
        part.Tail = TailOf(line, starts, part);
        excess -= saved;
    }
    auto bytes = [&](std::size_t first, std::size_t end) {
        const std::size_t from = starts[first];
        const std::size_t to = end < starts.size() ? starts[end] : line.size();
        return line.substr(from, to - from);
    };
    std::string shown;
    std::size_t at = 0;
    for (const Part& part : parts) {
        if (part.Keep == 0) {
            continue;
        }
        shown.append(bytes(at, part.First + part.Keep - part.Tail));
        shown.append(Ellipsis);
        at = part.End - part.Tail;
    }
    if (at < starts.size()) {
        shown.append(bytes(at, starts.size()));
    }
    if (excess == 0) {
        return shown;
    }
    // Parts too short to take it all: the line is cut at the limit.
    std::size_t characters = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if ((static_cast<unsigned char>(shown[i]) & 0xC0) != 0x80 &&
            characters++ == LogEntry::MaxShownLine) {
            shown.resize(i);
            shown.append(Ellipsis);
            break;
        }
    }
    return shown;
}

} // namespace

std::string LogEntry::Shown(std::string_view text) {
    std::string shown;
    shown.reserve(std::min(text.size(), std::size_t{1} << 20));
    std::size_t start = 0;
    while (true) {
        const std::size_t found = text.find('\n', start);
        const std::size_t end = found == std::string_view::npos ? text.size() : found;
        std::string_view line = text.substr(start, end - start);
        const bool carriage = !line.empty() && line.back() == '\r';
        if (carriage) {
            line.remove_suffix(1);
        }
        shown.append(ShortLine(line));
        if (carriage) {
            shown.push_back('\r');
        }
        if (found == std::string_view::npos) {
            return shown;
        }
        shown.push_back('\n');
        start = found + 1;
    }
}

} // namespace korvex
