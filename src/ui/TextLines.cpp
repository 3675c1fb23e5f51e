/*
 * Splits a text into lines and converts between byte positions and display columns. Index() makes
 * one pass that records where each line starts and the longest line's width and, if there is a
 * tab, the column at every ChunkSize bytes. The lookups rest on that index: LineOf searches the
 * starts, while ColumnOf and PositionAt begin at a recorded column, so a very long line is not
 * scanned from its start. The index describes bytes_ as it was when indexed, so the two must
 * change together.
 */
#include "TextLines.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace korvex {

namespace {

int64_t NextTabStop(int64_t column) {
    // Moves on by at least one column: with a TabWidth of 8, column 3 goes to 8 and column 8 to
    // 16.
    return (column / TextLines::TabWidth + 1) * TextLines::TabWidth;
}

// The number of line breaks: CR LF, CR and LF count one each.
std::size_t CountBreaks(const char* bytes, std::size_t size) {
    std::size_t breaks = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = bytes[i];
        if (c == '\n') {
            ++breaks;
        } else if (c == '\r') {
            ++breaks;
            if (i + 1 < size && bytes[i + 1] == '\n') {
                ++i;
            }
        }
    }
    return breaks;
}

} // namespace

// An empty text is one empty line: its start and the closing entry, both 0.
TextLines::TextLines() : starts_{0, 0} {}

TextLines::TextLines(std::string bytes) : bytes_(std::move(bytes)) {
    // Positions are stored as uint32_t, so the size and every line start must fit.
    if (bytes_.size() > std::numeric_limits<uint32_t>::max() - 1) {
        throw std::length_error("The text is too long to be shown.");
    }
    Index();
}

void TextLines::Index() {
    const char* const bytes = bytes_.data();
    const std::size_t size = bytes_.size();
    const bool tabs = std::memchr(bytes, '\t', size) != nullptr;
    // Counted first, so the index is allocated once at its final size.
    starts_.assign(CountBreaks(bytes, size) + 2, 0);
    if (tabs) {
        // One entry more than the full chunks, for a boundary that falls exactly at the end of the
        // text.
        chunkColumns_.assign(size / ChunkSize + 1, 0);
    }

    std::size_t line = 0;
    std::size_t lineStart = 0;
    int64_t column = 0;
    int64_t longest = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = bytes[i];
        if (tabs && i % ChunkSize == 0) {
            chunkColumns_[i / ChunkSize] = column;
        }
        if (c == '\n' || c == '\r') {
            const std::size_t length = i - lineStart;
            longest = std::max(longest, tabs ? column : static_cast<int64_t>(length));
            if (c == '\r' && i + 1 < size && bytes[i + 1] == '\n') {
                ++i;
                // The skipped LF may itself lie on a chunk boundary, which the loop head then
                // never sees.
                if (tabs && i % ChunkSize == 0) {
                    chunkColumns_[i / ChunkSize] = 0;
                }
            }
            lineStart = i + 1;
            starts_[++line] = static_cast<uint32_t>(lineStart);
            column = 0;
        } else if (tabs) {
            column = c == '\t' ? NextTabStop(column) : column + 1;
        }
    }
    // The loop ends before size, so a boundary there is recorded here.
    if (tabs && size % ChunkSize == 0) {
        chunkColumns_[size / ChunkSize] = column;
    }
    longest_ = std::max(longest, tabs ? column : static_cast<int64_t>(size - lineStart));
    // The closing entry is the text's size: "a", CR LF, "b" gives 0, 3, 4.
    starts_.back() = static_cast<uint32_t>(size);
}

uint32_t TextLines::LineEnd(int32_t line) const {
    if (line + 1 >= LineCount()) {
        return Size();
    }
    // The test for two bytes in the line protects next - 2: in a text of a lone LF next is 1, and
    // the subtraction would wrap.
    const uint32_t next = LineStart(line + 1);
    // The break is CR LF, CR or LF; the line itself holds neither.
    if (bytes_[next - 1] == '\n' && next >= LineStart(line) + 2 && bytes_[next - 2] == '\r') {
        return next - 2;
    }
    return next - 1;
}

std::string_view TextLines::Line(int32_t line) const {
    const uint32_t start = LineStart(line);
    return std::string_view(bytes_).substr(start, LineEnd(line) - start);
}

int32_t TextLines::LineOf(uint32_t position) const {
    const auto begin = starts_.begin();
    const auto end = starts_.end() - 1;
    const auto after = std::upper_bound(begin + 1, end, position);
    return static_cast<int32_t>(after - begin) - 1;
}

int64_t TextLines::ColumnOf(int32_t line, uint32_t position) const {
    const uint32_t start = LineStart(line);
    // A position inside the line break, or outside the line, counts as the nearest end of the
    // line.
    position = std::clamp(position, start, LineEnd(line));
    if (!HasTabs()) {
        return position - start;
    }
    // Start from the last chunk boundary inside the line before position.
    uint32_t from = start;
    int64_t column = 0;
    const uint32_t chunk = position / ChunkSize;
    if (static_cast<uint64_t>(chunk) * ChunkSize > start) {
        from = chunk * ChunkSize;
        column = chunkColumns_[chunk];
    }
    for (uint32_t i = from; i < position; ++i) {
        column = bytes_[i] == '\t' ? NextTabStop(column) : column + 1;
    }
    return column;
}

uint32_t TextLines::PositionAt(int32_t line, int64_t column) const {
    const uint32_t start = LineStart(line);
    const uint32_t end = LineEnd(line);
    if (column <= 0) {
        return start;
    }
    if (!HasTabs()) {
        return static_cast<uint32_t>(std::min<int64_t>(start + column, end));
    }
    // The last chunk boundary inside the line whose column is at most column
    // (columns grow along a line), then a scan of at most one chunk.
    uint32_t from = start;
    int64_t at = 0;
    uint64_t low = (static_cast<uint64_t>(start) + ChunkSize) / ChunkSize; // first boundary > start
    uint64_t high = end / ChunkSize;                                       // last boundary <= end
    while (low <= high) {
        const uint64_t middle = low + (high - low) / 2;
        if (chunkColumns_[middle] <= column) {
            from = static_cast<uint32_t>(middle * ChunkSize);
            at = chunkColumns_[middle];
            low = middle + 1;
        } else {
            // Cannot wrap: low starts at 1 or more, so middle is at least 1.
            high = middle - 1;
        }
    }
    for (uint32_t i = from; i < end; ++i) {
        const int64_t next = bytes_[i] == '\t' ? NextTabStop(at) : at + 1;
        // The byte that covers the column is the answer, so each column within a tab maps to the
        // tab itself: with a TabWidth of 8, a leading tab takes columns 0 to 7.
        if (next > column) {
            return i;
        }
        at = next;
    }
    return end;
}

} // namespace korvex
