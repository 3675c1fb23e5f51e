/*
 * Turns bytes into the text lines of a hex view and reads back an offset that was typed in.
 * AppendLine and AppendEnd write at the end of the caller's string and add no line break; that is
 * left to the caller. The functions keep no state, so a line depends on its arguments alone.
 */
#include "viewing/HexLines.h"

#include <limits>

namespace korvex {

namespace {

constexpr char Digits[] = "0123456789abcdef";

} // namespace

// Rounds up, so a part line counts: 16 bytes take one line, 17 take two.
int64_t HexLines::ByteLineCount(int64_t size) {
    return size <= 0 ? 0 : (size + BytesPerLine - 1) / BytesPerLine;
}

int64_t HexLines::LineCount(int64_t size) {
    return size <= 0 ? 0 : ByteLineCount(size) + 1;
}

namespace {

// The offset in eight lower-case hex digits, as every line starts.
void WriteOffset(char* at, int64_t offset) {
    auto value = static_cast<uint64_t>(offset);
    for (int digit = 7; digit >= 0; --digit) {
        at[digit] = Digits[value & 0xF];
        value >>= 4;
    }
}

} // namespace

// Byte 0 stands at column 10 and byte 7 at 31; the extra space puts byte 8 at 35 and byte 15 at
// 56, which leaves columns 58 and 59 blank before the bar.
int HexLines::HexColumn(int index) {
    return 10 + index * 3 + (index >= 8 ? 1 : 0);
}

void HexLines::AppendLine(std::string& out, int64_t offset, const unsigned char* bytes,
                          std::size_t count) {
    const std::size_t start = out.size();
    // The full width is laid down in spaces first, so the gaps and the pairs a short line lacks
    // need no writing. With 16 bytes the closing bar takes column 77, the last one; more would run
    // past the line.
    out.resize(start + LineLength, ' ');
    char* line = out.data() + start;
    WriteOffset(line, offset);
    for (std::size_t i = 0; i < count; ++i) {
        char* at = line + HexColumn(static_cast<int>(i));
        at[0] = Digits[bytes[i] >> 4];
        at[1] = Digits[bytes[i] & 0xF];
    }
    line[BarColumn] = '|';
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char byte = bytes[i];
        line[BarColumn + 1 + i] = byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '.';
    }
    line[BarColumn + 1 + count] = '|';
    // Cuts the spaces after the closing bar: a line of 3 bytes ends up 65 characters long.
    out.resize(start + BarColumn + 2 + count);
}

std::string HexLines::Line(int64_t offset, const unsigned char* bytes, std::size_t count) {
    std::string line;
    AppendLine(line, offset, bytes, count);
    return line;
}

void HexLines::AppendEnd(std::string& out, int64_t size) {
    const std::size_t start = out.size();
    out.resize(start + 8);
    WriteOffset(out.data() + start, size);
}

bool HexLines::ParseOffset(std::string_view text, int64_t& offset) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    int base = 10;
    // A bare "0x" is too short to count as a prefix, so it is read as decimal and refused at the
    // x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) {
        return false;
    }
    uint64_t value = 0;
    constexpr auto Limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0) {
            return false;
        }
        // Tested before multiplying, so value cannot overflow: after 922337203685477580 a decimal
        // 7 still fits and an 8 is refused. On every refusal offset keeps its old value.
        if (value > (Limit - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base)) {
            return false;
        }
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    }
    offset = static_cast<int64_t>(value);
    return true;
}

} // namespace korvex
