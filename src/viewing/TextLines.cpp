#include "viewing/TextLines.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace korvex {

namespace {

int64_t NextTabStop(int64_t column) {
    return (column / TextLines::TabWidth + 1) * TextLines::TabWidth;
}

// Where the next byte c at or after from lies, or size.
std::size_t Find(const char* bytes, std::size_t size, std::size_t from, char c) {
    const void* found = from < size ? std::memchr(bytes + from, c, size - from) : nullptr;
    return found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes)
                            : size;
}

// How many bytes equal c, eight at a time: a byte of x is zero exactly where
// the word holds c, and the sum below sets the top bit of every other byte.
std::size_t CountByte(const char* bytes, std::size_t size, char c) {
    constexpr uint64_t Low7 = 0x7F7F7F7F7F7F7F7FULL;
    const uint64_t pattern = 0x0101010101010101ULL * static_cast<unsigned char>(c);
    std::size_t count = 0;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        const uint64_t x = word ^ pattern;
        const uint64_t zeros = ~(((x & Low7) + Low7) | x | Low7);
        // One in the low bit of every matching byte, summed into the top byte.
        count += static_cast<std::size_t>(((zeros >> 7) * 0x0101010101010101ULL) >> 56);
    }
    for (; i < size; ++i) {
        count += bytes[i] == c ? 1 : 0;
    }
    return count;
}

// The number of line breaks: CR LF, CR and LF count one each.
std::size_t CountBreaks(const char* bytes, std::size_t size) {
    std::size_t breaks = CountByte(bytes, size, '\n');
    for (std::size_t cr = Find(bytes, size, 0, '\r'); cr < size;
         cr = Find(bytes, size, cr + 1, '\r')) {
        if (cr + 1 >= size || bytes[cr + 1] != '\n') {
            ++breaks; // a CR alone; a CR LF was counted at its LF
        }
    }
    return breaks;
}

} // namespace

TextLines::TextLines() : starts_{0, 0} {}

TextLines::TextLines(std::string bytes, bool utf8) : bytes_(std::move(bytes)), utf8_(utf8) {
    if (bytes_.size() > std::numeric_limits<uint32_t>::max() - 1) {
        throw std::length_error("The text is too long to be shown.");
    }
    Index();
}

void TextLines::Index() {
    const char* const bytes = bytes_.data();
    const std::size_t size = bytes_.size();
    tabs_ = std::memchr(bytes, '\t', size) != nullptr;
    // Counted first, so the index is allocated once at its final size.
    starts_.resize(CountBreaks(bytes, size) + 2);

    std::size_t line = 0;
    std::size_t start = 0;
    std::size_t nextLf = Find(bytes, size, 0, '\n');
    std::size_t nextCr = Find(bytes, size, 0, '\r');
    for (;;) {
        const std::size_t end = std::min(nextLf, nextCr);
        if (end == size) {
            break;
        }
        start = end + (bytes[end] == '\r' && end + 1 < size && bytes[end + 1] == '\n' ? 2 : 1);
        starts_[++line] = static_cast<uint32_t>(start);
        if (nextLf < start) {
            nextLf = Find(bytes, size, start, '\n');
        }
        if (nextCr < start) {
            nextCr = Find(bytes, size, start, '\r');
        }
    }
    starts_.back() = static_cast<uint32_t>(size);
    IndexColumns();
}

void TextLines::SetUtf8(bool utf8) {
    if (utf8 == utf8_) {
        return;
    }
    utf8_ = utf8;
    try {
        IndexColumns();
    } catch (...) {
        utf8_ = !utf8;
        throw;
    }
}

int64_t TextLines::Advance(int64_t column, uint32_t position) const {
    const char byte = bytes_[position];
    if (byte == '\t') {
        return NextTabStop(column);
    }
    return position < mark_ || Continues(position) ? column : column + 1;
}

void TextLines::IndexColumns() {
    const std::size_t size = bytes_.size();
    const bool mark = utf8_ && bytes_.compare(0, 3, "\xEF\xBB\xBF") == 0;
    bool wide = mark;
    for (std::size_t i = 0; utf8_ && !wide && i < size; ++i) {
        wide = (static_cast<unsigned char>(bytes_[i]) & 0x80) != 0;
    }
    if (!tabs_ && !wide) {
        // A cell a byte: a line's columns are its length.
        int64_t longest = 0;
        for (int32_t line = 0; line < LineCount(); ++line) {
            longest = std::max<int64_t>(longest, LineEnd(line) - LineStart(line));
        }
        chunkColumns_.clear();
        mark_ = 0;
        longest_ = longest;
        return;
    }
    // Built aside: a failure leaves the index as it was.
    std::vector<int64_t> chunks(size / ChunkSize + 1);
    std::swap(chunks, chunkColumns_);
    mark_ = mark ? 3 : 0;
    int64_t longest = 0;
    if (!wide) {
        // Tabs alone: from tab to tab, noting the columns of the chunk
        // boundaries up to each line's end on the way.
        const char* const bytes = bytes_.data();
        std::size_t nextChunk = 0; // the next boundary whose column is still to be noted
        for (int32_t line = 0; line < LineCount(); ++line) {
            const std::size_t end = LineEnd(line);
            int64_t column = 0;
            std::size_t from = LineStart(line);
            for (;;) {
                const std::size_t tab = Find(bytes, end, from, '\t');
                for (; nextChunk <= tab; nextChunk += ChunkSize) {
                    if (nextChunk >= from) {
                        chunkColumns_[nextChunk / ChunkSize] =
                            column + static_cast<int64_t>(nextChunk - from);
                    }
                }
                column += static_cast<int64_t>(tab - from);
                if (tab == end) {
                    break;
                }
                column = NextTabStop(column);
                from = tab + 1;
            }
            longest = std::max(longest, column);
        }
        longest_ = longest;
        return;
    }
    for (int32_t line = 0; line < LineCount(); ++line) {
        const uint32_t end = LineEnd(line);
        const uint32_t next = LineStart(line + 1);
        int64_t column = 0;
        uint32_t i = LineStart(line);
        for (; i < end; ++i) {
            if (i % ChunkSize == 0) {
                chunkColumns_[i / ChunkSize] = column;
            }
            column = Advance(column, i);
        }
        // Boundaries in the break (and at the text's end) take the line's end.
        for (; i <= next && i <= size; ++i) {
            if (i % ChunkSize == 0) {
                chunkColumns_[i / ChunkSize] = column;
            }
            if (i == next) {
                break;
            }
        }
        longest = std::max(longest, column);
    }
    longest_ = longest;
}

uint32_t TextLines::LineEnd(int32_t line) const {
    if (line + 1 >= LineCount()) {
        return Size();
    }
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
    position = std::clamp(position, start, LineEnd(line));
    if (chunkColumns_.empty()) {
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
        column = Advance(column, i);
    }
    return column;
}

uint32_t TextLines::PositionAt(int32_t line, int64_t column) const {
    const uint32_t start = LineStart(line);
    const uint32_t end = LineEnd(line);
    if (column <= 0) {
        return start;
    }
    if (chunkColumns_.empty()) {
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
            high = middle - 1;
        }
    }
    for (uint32_t i = from; i < end; ++i) {
        const int64_t next = Advance(at, i);
        if (next > column) {
            return i;
        }
        at = next;
    }
    return end;
}

} // namespace korvex
