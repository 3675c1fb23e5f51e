/*
 * Serves one block's bytes to a hex view as formatted lines and as search results. Open locates
 * the block, opens its archive and fills the first window; after that AppendLines and Line go
 * through Bytes, which moves the window when the range asked for is not inside it. Find reads
 * through the same reader but into a buffer of its own. An archive_ of null stands for "nothing to
 * read", for an empty block as well as after a failed Open.
 */
#include "viewing/HexSource.h"

#include "viewing/HexLines.h"

#include <algorithm>
#include <vector>

namespace korvex {

bool HexSource::Open(const BlockTables& tables, int32_t blockNumber, std::string& error) {
    // Everything from an earlier block goes first, so that any early return below leaves an empty
    // source and not a mix of two blocks.
    archive_.reset();
    window_.reset();
    windowStart_ = -1;
    windowLength_ = 0;
    size_ = 0;
    FileError failure;
    if (!reader_.Locate(tables, blockNumber, failure)) {
        error = failure.Text;
        return false;
    }
    // An empty block succeeds without its archive being opened: it has no lines, and Find reports
    // nothing found.
    if (reader_.Size() == 0) {
        return true;
    }
    auto archive = std::make_unique<ArchiveFile>();
    if (!archive->Open(tables.ArchivePath, failure)) {
        error = failure.Text;
        return false;
    }
    if (!reader_.Attach(*archive, failure)) {
        error = BlockReader::Failure(blockNumber, failure.Text);
        return false;
    }
    // Only the pointer moves; the ArchiveFile that reader_ was attached to stays at its address.
    archive_ = std::move(archive);
    size_ = reader_.Size();
    window_ = std::make_unique<unsigned char[]>(WindowSize);
    const unsigned char* first = nullptr;
    // Asking for the first line loads the first window, so a block that cannot be read fails here
    // and not at the first drawing.
    if (!Bytes(0, static_cast<int32_t>(std::min<int64_t>(size_, HexLines::BytesPerLine)), first,
               error)) {
        archive_.reset();
        size_ = 0;
        return false;
    }
    return true;
}

int64_t HexSource::LineCount() const {
    return HexLines::LineCount(size_);
}

bool HexSource::Bytes(int64_t offset, int32_t count, const unsigned char*& bytes,
                      std::string& error) {
    if (offset < 0 || count < 0 || offset + count > size_ || !archive_) {
        error = BlockReader::Failure(BlockNumber(), "The bytes asked for lie outside its data.");
        return false;
    }
    if (windowStart_ < 0 || offset < windowStart_ ||
        offset + count > windowStart_ + windowLength_) {
        // A window that starts on a whole line, half of it before the
        // place asked for, so that scrolling either way stays inside.
        int64_t start = std::max<int64_t>(0, offset - WindowSize / 2);
        // For offset 100005 the start is 67237, rounded down to 67232. The rounding takes at most
        // 15 bytes, so at least 32753 remain from offset on, or all up to the block's end, which
        // is ample for a line.
        start -= start % HexLines::BytesPerLine;
        const auto length = static_cast<int32_t>(std::min<int64_t>(WindowSize, size_ - start));
        // The read overwrites the buffer, so the old range is given up beforehand. Otherwise,
        // after a failure, a later call could take the old range as still held and return wrong
        // bytes.
        windowStart_ = -1;
        std::size_t got = 0;
        FileError failure;
        if (!reader_.ReadAt(start, window_.get(), static_cast<std::size_t>(length), got, failure)) {
            error = BlockReader::Failure(BlockNumber(), failure.Text);
            return false;
        }
        windowStart_ = start;
        windowLength_ = length;
    }
    bytes = window_.get() + (offset - windowStart_);
    return true;
}

bool HexSource::AppendLines(std::string& out, int64_t first, int64_t count, std::string& error) {
    const int64_t lines = LineCount();
    const int64_t last = std::min(lines, first + count);
    const int64_t byteLines = HexLines::ByteLineCount(size_);
    for (int64_t line = std::max<int64_t>(0, first); line < last; ++line) {
        if (line == byteLines) {
            HexLines::AppendEnd(out, size_);
            out.push_back('\n');
            continue;
        }
        const int64_t offset = line * HexLines::BytesPerLine;
        const auto length =
            static_cast<int32_t>(std::min<int64_t>(HexLines::BytesPerLine, size_ - offset));
        const unsigned char* bytes = nullptr;
        if (!Bytes(offset, length, bytes, error)) {
            return false;
        }
        HexLines::AppendLine(out, offset, bytes, static_cast<std::size_t>(length));
        out.push_back('\n');
    }
    return true;
}

std::string HexSource::Line(int64_t line) {
    std::string out;
    std::string error;
    if (line < 0 || line >= LineCount() || !AppendLines(out, line, 1, error)) {
        return {};
    }
    // The line is known to exist here, so out ends with the line feed that AppendLines added. A
    // read error's text is dropped, as the caller gets only an empty string.
    out.pop_back();
    return out;
}

ByteFind::Outcome HexSource::Find(const FixedFinder& finder, int64_t from,
                                  ByteFind::Direction direction) {
    if (!archive_) {
        return {};
    }
    // Lives outside the callback, because ByteFind uses the bytes after the callback has returned;
    // each call overwrites the piece before.
    std::vector<unsigned char> piece;
    return ByteFind::Next(
        finder, size_, from, direction,
        [&](int64_t offset, std::size_t count, const unsigned char*& bytes, std::string& error) {
            piece.resize(count);
            std::size_t got = 0;
            FileError failure;
            if (!reader_.ReadAt(offset, piece.data(), count, got, failure)) {
                error = BlockReader::Failure(BlockNumber(), failure.Text);
                return false;
            }
            // After a short read the rest of the buffer could still hold bytes of the previous
            // piece, and a match there would be false.
            if (got != count) {
                error = BlockReader::Failure(BlockNumber(), "Its data ends before its size.");
                return false;
            }
            bytes = piece.data();
            return true;
        });
}

} // namespace korvex
