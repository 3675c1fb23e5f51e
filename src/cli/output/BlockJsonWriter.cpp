/*
 * Builds each block's JSON object as text in a reused buffer and writes it with one fwrite. Write
 * chooses the punctuation from the format and from whether an object came before; Finish closes
 * the array and flushes. A failed write is remembered, so later calls write no more objects and
 * keep returning false. Finish belongs once, after the last Write.
 */
#include "cli/output/BlockJsonWriter.h"

#include "format/Cp1252Utf8.h"

#include <charconv>
#include <cstdint>

namespace korvex::cli {

std::string BlockJsonWriter::Hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        // Through unsigned char, since a plain char may be negative and would index before the
        // table: 0xE9 gives "e9".
        const auto b = static_cast<unsigned char>(byte);
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 0x0F]);
    }
    return hex;
}

bool BlockJsonWriter::Put(const std::string& text) {
    // After a first failure nothing more is written, so no later object follows a gap.
    if (!failed_ && std::fwrite(text.data(), 1, text.size(), out_) != text.size()) {
        failed_ = true;
    }
    return !failed_;
}

namespace {

// Appends text as a JSON string, escaped as nlohmann::json's dump escapes
// it: quote, backslash and the control characters, the rest as it is.
void AppendString(std::string& out, std::string_view text) {
    static const char digits[] = "0123456789abcdef";
    out.push_back('"');
    for (const char c : text) {
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out.append("\\u00");
                out.push_back(digits[static_cast<unsigned char>(c) >> 4]);
                out.push_back(digits[static_cast<unsigned char>(c) & 0x0F]);
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

void AppendNumber(std::string& out, int64_t value) {
    // The longest int64_t takes 20 characters with its sign. to_chars writes no terminator, hence
    // the append up to its end pointer.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

} // namespace

bool BlockJsonWriter::Write(const BlockTables& tables, int32_t block) {
    const std::string_view name = tables.NameOf(block);
    const BlockRange range = tables.RangeOf(block);
    // The members in order, each written after its separator: compact for
    // Lines; for Array, the object dumped with an indent of two as an
    // element of the array, so its lines stand two places further in.
    const bool lines = format_ == Format::Lines;
    // The opening also carries what separates this object from the one before: the first array
    // element brings the bracket, later ones a comma. The closing therefore ends without a line
    // feed in Array, as only the next Write or Finish knows what follows.
    const char* const open = lines ? "{" : (first_ ? "[\n  {" : ",\n  {");
    const char* const before = lines ? "" : "\n    ";
    const char* const colon = lines ? ":" : ": ";
    const char* const close = lines ? "}\n" : "\n  }";
    first_ = false;

    // assign keeps the buffer's capacity from earlier objects.
    text_.assign(open);
    const auto key = [&](const char* name, bool firstMember) {
        if (!firstMember) {
            text_.push_back(',');
        }
        text_.append(before);
        text_.push_back('"');
        text_.append(name);
        text_.push_back('"');
        text_.append(colon);
    };
    key("block", true);
    AppendNumber(text_, block);
    key("name", false);
    AppendString(text_, Cp1252ToUtf8(name));
    key("name_bytes", false);
    text_.push_back('"');
    text_.append(Hex(name));
    text_.push_back('"');
    key("size", false);
    AppendNumber(text_, range.Size);
    key("offset", false);
    AppendNumber(text_, range.Start);
    key("end", false);
    AppendNumber(text_, range.End);
    text_.append(close);
    return Put(text_);
}

bool BlockJsonWriter::Finish() {
    if (format_ == Format::Array) {
        // With no object written the opening bracket is still owed, so both come out here as an
        // empty array.
        Put(first_ ? "[]\n" : "\n]\n");
    }
    // Buffered output may only fail now, so the flush counts as a write too.
    if (std::fflush(out_) != 0) {
        failed_ = true;
    }
    return !failed_;
}

} // namespace korvex::cli
