/*
 * Prints search matches block by block to standard output, as text lines, as one JSON object per
 * line or as a JSON array. The constructor opens the array, Object puts the separators between
 * elements, and Finish closes it, so Finish must be called once after the last Block, even without
 * matches. Write errors surface only in Finish.
 */
#include "cli/output/MatchPrinter.h"

#include "cli/output/BlockJsonWriter.h"

#include "format/Cp1252.h"
#include "format/Cp1252Utf8.h"

#include <nlohmann/json.hpp>

namespace korvex::cli {

MatchPrinter::MatchPrinter(GrepCommand::Output output, GrepCommand::Format format, bool hexOffsets)
    : output_(output), format_(format), hexOffsets_(hexOffsets) {
    if (format_ == GrepCommand::Format::Json) {
        std::fputs("[", stdout);
    }
}

std::string MatchPrinter::Shown(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const char16_t c = Cp1252ToUnicode[static_cast<unsigned char>(byte)];
        // Control characters become a dot, one for each byte, so a match's context stays on its
        // line.
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) {
            text.push_back('.');
        } else if (c < 0x80) {
            text.push_back(byte);
        } else {
            text += Cp1252ToUtf8(std::string_view(&byte, 1));
        }
    }
    return text;
}

void MatchPrinter::Object(const std::string& json) {
    if (format_ == GrepCommand::Format::Json) {
        // The separator goes before the element, as it is not known here whether another one
        // follows.
        std::fputs(first_ ? "\n  " : ",\n  ", stdout);
        std::fputs(json.c_str(), stdout);
    } else {
        std::fputs(json.c_str(), stdout);
        std::fputc('\n', stdout);
    }
    first_ = false;
}

// Prints nothing for a block without matches. In the JSON formats name must be valid UTF-8,
// because dump throws on other bytes by default.
void MatchPrinter::Block(const std::string& name, const BlockMatches& matches) {
    if (matches.Matches.empty()) {
        return;
    }
    const bool text = format_ == GrepCommand::Format::Text;
    // One line or object per block, however many matches it has.
    if (output_ == GrepCommand::Output::Names) {
        if (text) {
            std::fputs(name.c_str(), stdout);
            std::fputc('\n', stdout);
        } else {
            Object(nlohmann::ordered_json{{"block", matches.Block}, {"name", name}}.dump());
        }
        return;
    }
    if (output_ == GrepCommand::Output::Count) {
        const auto count = static_cast<int64_t>(matches.Matches.size());
        if (text) {
            std::fprintf(stdout, "%s:%lld\n", name.c_str(), static_cast<long long>(count));
        } else {
            Object(
                nlohmann::ordered_json{{"block", matches.Block}, {"name", name}, {"count", count}}
                    .dump());
        }
        return;
    }
    for (const SearchMatch& match : matches.Matches) {
        if (text) {
            line_ = name;
            char offset[32];
            // Offset 255 gives ":0xff:" or ":255:"; the longest 64-bit value fits the buffer in
            // either form.
            std::snprintf(offset, sizeof offset, hexOffsets_ ? ":0x%llx:" : ":%lld:",
                          static_cast<long long>(match.Offset));
            line_ += offset;
            line_ += Shown(match.Context);
            line_.push_back('\n');
            std::fwrite(line_.data(), 1, line_.size(), stdout);
            continue;
        }
        // What is left of the context behind the match: 50 bytes with 20 before and a match of 5
        // leave 25.
        const auto after = static_cast<int64_t>(match.Context.size()) - match.Before - match.Length;
        // The text member is decoded without replacing control characters, which JSON escapes; hex
        // keeps the exact bytes.
        nlohmann::ordered_json object = {
            {"block", matches.Block},
            {"name", name},
            {"offset", match.Offset},
            {"length", match.Length},
            {"encoding", match.Encoding},
            {"context",
             {{"text", Cp1252ToUtf8(match.Context)},
              {"hex", BlockJsonWriter::Hex(match.Context)},
              {"before", match.Before},
              {"after", after}}},
        };
        Object(object.dump());
    }
}

bool MatchPrinter::Finish() {
    if (format_ == GrepCommand::Format::Json) {
        // Without an element this completes the constructor's bracket to "[]"; otherwise the
        // closing one gets its own line.
        std::fputs(first_ ? "]\n" : "\n]\n", stdout);
    }
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

} // namespace korvex::cli
