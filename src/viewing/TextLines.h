#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

// The bytes of a text block with an index of its lines, built once. A line
// ends at CR LF, at a CR alone or at an LF alone; the break is not part of the
// line. Positions are byte offsets into the text, one character per byte.
// Columns count display cells: a tab reaches the next multiple of TabWidth.
//
// The index holds one 32-bit start per line and, for texts with tabs, the
// column at every ChunkSize-th byte, so that finding a column in a long line
// scans at most one chunk.
class TextLines {
public:
    static constexpr int64_t TabWidth = 8;
    static constexpr uint32_t ChunkSize = 1u << 16;

    // The empty text: one empty line.
    TextLines();
    // Takes the bytes and indexes them; throws std::bad_alloc when the index
    // cannot be had (the bytes are then released), std::length_error when the
    // text does not fit 32-bit offsets.
    explicit TextLines(std::string bytes);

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
    bool HasTabs() const { return !chunkColumns_.empty(); }

private:
    void Index();

    std::string bytes_;
    // LineCount() + 1 entries: every line's start, then the text's size.
    std::vector<uint32_t> starts_;
    // With tabs: the column, within its line, of every position k * ChunkSize.
    std::vector<int64_t> chunkColumns_;
    int64_t longest_ = 0;
};

} // namespace korvex
