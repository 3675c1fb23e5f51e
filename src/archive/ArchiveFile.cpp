/*
 * Serves reads from one open archive by two routes that meet in ReadAt. ReadRecord copies small
 * records out of one of two cached windows and calls FillWindow on a miss, while ReadBytes checks
 * its range and goes past the windows. Bounds are tested against the size found by Open, not the
 * file's present size. ReadAt remembers the file position, so a read that follows on from the last
 * needs no seek.
 */
#include "ArchiveFile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace korvex {

ArchiveFile::ArchiveFile() = default;

ArchiveFile::~ArchiveFile() {
    Close();
}

bool ArchiveFile::Open(const std::string& path, std::string& error) {
    Close();
    path_ = path;
    std::error_code ec;
    // Opening a folder for reading can succeed on Linux and fail only at the first read, so
    // folders are turned away here.
    if (std::filesystem::is_directory(path, ec)) {
        error = "Cannot open the archive \"" + path + "\": it is a folder.";
        return false;
    }
    std::string reason;
    // Reads are sized by this class; stdio's own buffer would only copy twice.
    if (!file_.Open(path, "rbe", true, reason)) {
        error = "Cannot open the archive \"" + path + "\": " + reason + ".";
        return false;
    }
    int64_t length = 0;
    if (!file_.Length(length, reason)) {
        file_.Discard();
        error = ReadFailure(reason);
        return false;
    }
    size_ = length;
    // No valid offset equals -1, so the first read seeks.
    position_ = -1;
    readCalls_ = 0;
    windows_ = {};
    return true;
}

// The buffer and the windows are reset together: a window that still had a start would send
// ReadRecord to a null buffer.
void ArchiveFile::Close() {
    file_.Discard();
    windowBuffer_.reset();
    windows_ = {};
}

std::string ArchiveFile::ReadFailure(const std::string& reason) const {
    return "Cannot read the archive \"" + path_ + "\": " + reason + ".";
}

std::string ArchiveFile::EndedEarly(int64_t offset) const {
    return "The archive \"" + path_ + "\" ended at offset " + std::to_string(offset) +
           " while it was being read; it may have been changed.";
}

bool ArchiveFile::ReadArchiveHeader(ArchiveHeader& header, std::string& error) {
    unsigned char bytes[ArchiveHeader::RecordSize];
    if (!ReadRecord(0, sizeof bytes, bytes, "The archive header", error)) {
        return false;
    }
    header = ArchiveHeader::Decode(bytes);
    return true;
}

bool ArchiveFile::ReadDirEntry(int32_t offset, DirEntry& entry, std::string& error) {
    unsigned char bytes[DirEntry::RecordSize];
    if (!ReadRecord(offset, sizeof bytes, bytes, "The directory entry", error)) {
        return false;
    }
    entry = DirEntry::Decode(bytes);
    return true;
}

bool ArchiveFile::ReadBlockHeader(int32_t offset, BlockHeader& header, std::string& error) {
    unsigned char bytes[BlockHeader::RecordSize];
    if (!ReadRecord(offset, sizeof bytes, bytes, "The block header", error)) {
        return false;
    }
    header = BlockHeader::Decode(bytes);
    return true;
}

bool ArchiveFile::ReadRecord(int32_t offset, std::size_t length, unsigned char* destination,
                             const char* what, std::string& error) {
    if (!file_.IsOpen()) {
        error = "The archive is not open.";
        return false;
    }
    // Only the start is tested, since a record may run past the end. An empty archive refuses even
    // offset 0.
    if (offset < 0 || offset >= size_) {
        error = std::string(what) + " at offset " + std::to_string(offset) +
                " starts outside the archive, which is " + std::to_string(size_) + " bytes long.";
        return false;
    }
    // In 64 bits, because an offset near the int32_t limit plus the length would overflow.
    const int64_t start = offset;
    const int64_t end = start + static_cast<int64_t>(length);

    // A window serves a record that starts inside it and either ends inside
    // it or runs past the end of the file, which the window reaches.
    Window* window = nullptr;
    // A record that crosses the window's end before the file's end is a miss: with a window over 0
    // to 32768, 16 bytes at 32760 end at 32776, so a window is refilled from 32760. A start of -1
    // marks a window without usable bytes.
    for (Window& candidate : windows_) {
        const int64_t windowEnd = candidate.start + candidate.length;
        if (candidate.start >= 0 && start >= candidate.start && start < windowEnd &&
            (end <= windowEnd || windowEnd == size_)) {
            window = &candidate;
            break;
        }
    }
    if (window == nullptr) {
        // Replaces the window used longest ago, so a walk alternating between two regions keeps
        // both. Unused windows have lastUse 0 and the clock hands out 1 first, so they are filled
        // before a used one is replaced.
        window = &*std::min_element(
            windows_.begin(), windows_.end(),
            [](const Window& a, const Window& b) { return a.lastUse < b.lastUse; });
        if (!FillWindow(*window, start, error)) {
            return false;
        }
    }
    window->lastUse = ++useClock_;

    const auto slot = static_cast<std::size_t>(window - windows_.data());
    const unsigned char* base = windowBuffer_.get() + slot * WindowSize;
    // With 10 bytes left for a record of 16, 10 are copied and the last 6 zeroed.
    const int64_t available = std::min<int64_t>(end, window->start + window->length) - start;
    std::memcpy(destination, base + (start - window->start), static_cast<std::size_t>(available));
    std::memset(destination + available, 0, length - static_cast<std::size_t>(available));
    return true;
}

bool ArchiveFile::FillWindow(Window& window, int64_t start, std::string& error) {
    if (!windowBuffer_) {
        windowBuffer_ = std::make_unique<unsigned char[]>(windows_.size() * WindowSize);
    }
    const auto slot = static_cast<std::size_t>(&window - windows_.data());
    // The caller has checked that start lies below size_, so at least one byte is wanted and
    // reading none means the file has ended.
    const auto wanted = static_cast<std::size_t>(std::min<int64_t>(WindowSize, size_ - start));
    std::size_t got = 0;
    // Invalid until the read succeeds, because a failed read may already have overwritten part of
    // the window's old bytes.
    window.start = -1;
    if (!ReadAt(start, wanted, windowBuffer_.get() + slot * WindowSize, got, error)) {
        return false;
    }
    if (got == 0) {
        error = EndedEarly(start);
        return false;
    }
    window.start = start;
    window.length = static_cast<int64_t>(got);
    return true;
}

bool ArchiveFile::ReadBytes(int32_t offset, int32_t count, unsigned char* destination,
                            std::string& error) {
    if (!file_.IsOpen()) {
        error = "The archive is not open.";
        return false;
    }
    // The sum is made in 64 bits so that it cannot wrap. A count of 0 passes even at the very end
    // of the file.
    if (count < 0 || offset < 0 || static_cast<int64_t>(offset) + count > size_) {
        error = "The data from offset " + std::to_string(offset) + " to " +
                std::to_string(static_cast<int64_t>(offset) + count) +
                " lies outside the archive, which is " + std::to_string(size_) + " bytes long.";
        return false;
    }
    std::size_t got = 0;
    if (!ReadAt(offset, static_cast<std::size_t>(count), destination, got, error)) {
        return false;
    }
    if (got != static_cast<std::size_t>(count)) {
        error = EndedEarly(static_cast<int64_t>(offset) + static_cast<int64_t>(got));
        return false;
    }
    return true;
}

// A short read counts as success here; the callers compare bytesRead with what they need.
bool ArchiveFile::ReadAt(int64_t offset, std::size_t count, unsigned char* destination,
                         std::size_t& bytesRead, std::string& error) {
    bytesRead = 0;
    std::string reason;
    if (position_ != offset) {
        if (!file_.Seek(offset, reason)) {
            position_ = -1;
            error = ReadFailure(reason);
            return false;
        }
        position_ = offset;
    }
    ++readCalls_;
    if (!file_.Read(destination, count, bytesRead, reason)) {
        // After a failure the real position is unknown, so the next read must seek.
        position_ = -1;
        error = ReadFailure(reason);
        return false;
    }
    position_ += static_cast<int64_t>(bytesRead);
    return true;
}

} // namespace korvex
