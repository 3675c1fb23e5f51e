/*
 * Writes blocks as JSON to a stdio stream, as one object per line or as one indented array. Finish
 * must follow the last Write, since it closes the array and flushes. The first short write sets
 * failed_, after which Put writes nothing more and Finish returns false.
 */
#include "BlockJsonWriter.h"

#include "archive/Cp1252Utf8.h"

#include <nlohmann/json.hpp>

namespace korvex::cli {

std::string BlockJsonWriter::Hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        // A plain char may be negative and would index before the digits; as unsigned, 0x4A gives
        // "4a".
        const auto b = static_cast<unsigned char>(byte);
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 0x0F]);
    }
    return hex;
}

bool BlockJsonWriter::Put(const std::string& text) {
    if (!failed_ && std::fwrite(text.data(), 1, text.size(), out_) != text.size()) {
        failed_ = true;
    }
    return !failed_;
}

bool BlockJsonWriter::Write(const BlockTables& tables, int32_t block) {
    const std::string_view name = tables.NameOf(block);
    const BlockRange range = tables.RangeOf(block);
    // The ordered type keeps the keys in this order, and name_bytes preserves the name as stored,
    // before its conversion to UTF-8.
    const nlohmann::ordered_json object = {{"block", block},          {"name", Cp1252ToUtf8(name)},
                                           {"name_bytes", Hex(name)}, {"size", range.Size},
                                           {"offset", range.Start},   {"end", range.End}};
    if (format_ == Format::Lines) {
        return Put(object.dump() + "\n");
    }
    // An element of the array: the object's own lines two places further
    // in, after a comma and a line break when it is not the first.
    const std::string text = object.dump(2);
    indented_.assign(first_ ? "[\n  " : ",\n  ");
    for (const char c : text) {
        indented_.push_back(c);
        if (c == '\n') {
            indented_.append("  ");
        }
    }
    first_ = false;
    return Put(indented_);
}

bool BlockJsonWriter::Finish() {
    if (format_ == Format::Array) {
        // If no element was written, the opening bracket is still due, so both come out together.
        Put(first_ ? "[]\n" : "\n]\n");
    }
    // Buffered output may fail only here, for instance on a full disk.
    if (std::fflush(out_) != 0) {
        failed_ = true;
    }
    return !failed_;
}

} // namespace korvex::cli
