#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvex {

// The lines of a hex view, laid out as `hexdump -C` prints them: the offset
// in eight lower-case hex digits, two spaces, sixteen bytes as lower-case hex
// pairs with one more space after the eighth, two spaces, and the bytes as
// characters between bars (0x20 to 0x7E as they are, every other byte as a
// dot). The last line of a block holds what is left, its hex part padded so
// that its bars stand where the others' do. Every line is shown, also one
// equal to the line before (hexdump's -v). After the last line of bytes comes,
// as hexdump ends, the end line: the block's size as an offset alone.
class HexLines {
public:
    static constexpr int BytesPerLine = 16;
    // The length of a full line, and of every line up to its bars.
    static constexpr int LineLength = 78;
    static constexpr int BarColumn = 60;

    // The number of lines a block of size bytes takes, the end line
    // included (none for 0 or less, as hexdump prints none).
    static int64_t LineCount(int64_t size);
    // The lines of bytes alone: the end line is the one after them.
    static int64_t ByteLineCount(int64_t size);

    // Appends the line of count bytes (1 to 16) found at offset.
    static void AppendLine(std::string& out, int64_t offset, const unsigned char* bytes,
                           std::size_t count);
    static std::string Line(int64_t offset, const unsigned char* bytes, std::size_t count);
    // Appends the end line of a block of size bytes: "00000b39".
    static void AppendEnd(std::string& out, int64_t size);

    // The column of the first hex digit of the byte at index (0 to 15) of a line.
    static int HexColumn(int index);

    // An offset as the user types it: hex after "0x" (or "0X"), decimal
    // otherwise, with blanks around it. False for anything else or a value
    // beyond the 63-bit range.
    static bool ParseOffset(std::string_view text, int64_t& offset);
};

} // namespace korvex
