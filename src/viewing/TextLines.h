#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

// The bytes of a text block with an index of its lines, built once. A line
// ends at CR LF, at a CR alone or at an LF alone; the break is not part of the
// line. Positions are byte offsets into the text. Columns count display
// cells: a tab reaches the next multiple of TabWidth; every other character
// takes one. Read as Windows-1252 every byte is a character; read as UTF-8
// a character's continuation bytes take no cell, and neither does a byte
// order mark at the text's start.
//
// The index holds one 32-bit start per line and, for texts with tabs or
// with characters of several bytes, the column at every ChunkSize-th byte, so
// that finding a column in a long line scans at most one chunk.
class TextLines {
public:
    static constexpr int64_t TabWidth = 8;
    static constexpr uint32_t ChunkSize = 1u << 16;

    // The empty text: one empty line.
    TextLines();
    // Takes the bytes and indexes them; throws std::bad_alloc when the index
    // cannot be had (the bytes are then released), std::length_error when the
    // text does not fit 32-bit offsets.
    explicit TextLines(std::string bytes, bool utf8 = false);

    TextLines(TextLines&&) noexcept = default;
    TextLines& operator=(TextLines&&) noexcept = default;
    TextLines(const TextLines&) = delete;
    TextLines& operator=(const TextLines&) = delete;

    std::string_view Bytes() const { return bytes_; }
    uint32_t Size() const { return static_cast<uint32_t>(bytes_.size()); }
    int32_t LineCount() const { return static_cast<int32_t>(starts_.size()) - 1; }

    uint32_t LineStart(int32_t line) const { return starts_[static_cast<std::size_t>(line)]; }
    // Where the line's characters end, before its break.
    uint32_t LineEnd(int32_t line) const;
    std::string_view Line(int32_t line) const;
    // The line that holds position; a position inside a break belongs to the
    // line the break ends.
    int32_t LineOf(uint32_t position) const;

    // The widest line, in columns.
    int64_t LongestColumns() const { return longest_; }
    // The column at which position (within line) is shown.
    int64_t ColumnOf(int32_t line, uint32_t position) const;
    // The last position of line whose column is at most column.
    uint32_t PositionAt(int32_t line, int64_t column) const;
    bool HasTabs() const { return tabs_; }

    // Whether the columns are those of UTF-8; a change indexes the columns
    // again (throws std::bad_alloc when that cannot be had, the index as it was).
    bool Utf8() const { return utf8_; }
    void SetUtf8(bool utf8);
    // The bytes of the byte order mark the text starts with, read as UTF-8 (else 0).
    uint32_t MarkSize() const { return mark_; }
    // Whether the byte at position continues a character (UTF-8 only).
    bool Continues(uint32_t position) const {
        return utf8_ && position < Size() &&
               (static_cast<unsigned char>(bytes_[position]) & 0xC0) == 0x80;
    }

private:
    void Index();
    void IndexColumns();
    int64_t Advance(int64_t column, uint32_t position) const;

    std::string bytes_;
    // LineCount() + 1 entries: every line's start, then the text's size.
    std::vector<uint32_t> starts_;
    // With tabs: the column, within its line, of every position k * ChunkSize.
    std::vector<int64_t> chunkColumns_;
    int64_t longest_ = 0;
    bool tabs_ = false;
    bool utf8_ = false;
    uint32_t mark_ = 0;
};

} // namespace korvex
