/*
 * Reads an archive through one open file, by a route that depends on the kind of data. Header and
 * directory records come from a read-ahead window; block headers from that window, a mapping or a
 * plain read; block data from an optional read-ahead buffer or straight from the file. Plain reads
 * go through ReadAt, which counts them and words the error. ReadDirEntry and ReadBlockHeader share
 * lastEntry_ and directoryLimit_, which keep the window from reading far into the blocks. Close
 * resets these caches, and Open calls it first so that nothing of an earlier archive remains.
 */
#include "format/ArchiveFile.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace korvex {

namespace {

// Summed by every thread that reads an archive (the search's threads, a
// batch's writers); nothing is ordered by it.
std::atomic<int64_t> bytesReadByAll{0};

} // namespace

int64_t ArchiveFile::BytesReadByAll() {
    return bytesReadByAll.load(std::memory_order_relaxed);
}

void ArchiveFile::Count(int64_t bytes) {
    bytesRead_ += bytes;
    bytesReadByAll.fetch_add(bytes, std::memory_order_relaxed);
}

ArchiveFile::ArchiveFile() = default;

ArchiveFile::~ArchiveFile() {
    Close();
}

std::string ArchiveFile::OpenFailure(const std::string& path, const std::string& reason) {
    return "Cannot open the archive \"" + path + "\": " + reason + ".";
}

bool ArchiveFile::Open(const std::string& path, FileError& error) {
    Close();
    path_ = path;
    FileError reason;
    if (!file_.OpenForReading(path, reason)) {
        error.Set(reason.Code, OpenFailure(path, reason.Text));
        return false;
    }
    // Taken once at opening. The range checks and the zero filling at the file's end go by this
    // value, even if the file changes later.
    size_ = file_.Size();
    readCalls_ = 0;
    bytesRead_ = 0;
    return true;
}

bool ArchiveFile::KernelCopyPays(int64_t offset, int64_t outputOffset) const {
    if (PosixFile::KernelCopyPays(false, offset, outputOffset) || !file_.IsOpen()) {
        return file_.IsOpen();
    }
    // -1 means not asked yet, then 0 or 1. CopiesOnServer is asked at most once per open file, and
    // only when the check above has not settled the answer.
    if (copiesOnServer_ < 0) {
        copiesOnServer_ = PosixFile::CopiesOnServer(file_) ? 1 : 0;
    }
    return copiesOnServer_ == 1;
}

void ArchiveFile::Close() {
    copiesOnServer_ = -1;
    ahead_.Release();
    aheadStart_ = -1;
    aheadLength_ = 0;
    mapping_.Detach();
    mappingTried_ = false;
    file_.Discard();
    window_.reset();
    windowStart_ = -1;
    windowLength_ = 0;
    lastEntry_ = -1;
    directoryLimit_ = INT64_MAX;
}

std::string ArchiveFile::ReadFailure(const std::string& reason) const {
    return "Cannot read the archive \"" + path_ + "\": " + reason + ".";
}

std::string ArchiveFile::EndedAt(int64_t offset) const {
    return "The archive \"" + path_ + "\" ended at offset " + std::to_string(offset) +
           " while it was being read; it may have been changed.";
}

bool ArchiveFile::ReadArchiveHeader(ArchiveHeader& header, FileError& error) {
    unsigned char bytes[ArchiveHeader::RecordSize];
    if (!ReadDirectoryRecord(0, sizeof bytes, bytes, "The archive header", error)) {
        return false;
    }
    header = ArchiveHeader::Decode(bytes);
    return true;
}

bool ArchiveFile::ReadDirEntry(int32_t offset, DirEntry& entry, FileError& error) {
    unsigned char bytes[DirEntry::RecordSize];
    // Remembered so that ReadBlockHeader can tell a header beyond the entries read so far from one
    // that lies before them.
    lastEntry_ = offset;
    if (directoryLimit_ <= offset) {
        directoryLimit_ = INT64_MAX; // the walk has passed it: no longer known
    }
    if (!ReadDirectoryRecord(offset, sizeof bytes, bytes, "The directory entry", error)) {
        return false;
    }
    entry = DirEntry::Decode(bytes);
    return true;
}

bool ArchiveFile::CheckRecordStart(int32_t offset, const char* what, FileError& error) const {
    if (!file_.IsOpen()) {
        error.Set(0, "The archive is not open.");
        return false;
    }
    // Only the start has to lie inside. A record running over the end of the file is accepted, and
    // its missing bytes become zeros.
    if (offset < 0 || offset >= size_) {
        error.Set(0, std::string(what) + " at offset " + std::to_string(offset) +
                         " starts outside the archive, which is " + std::to_string(size_) +
                         " bytes long.");
        return false;
    }
    return true;
}

bool ArchiveFile::FromWindow(int64_t start, std::size_t length, unsigned char* destination) const {
    const int64_t end = start + static_cast<int64_t>(length);
    const int64_t windowEnd = windowStart_ + windowLength_;
    // A record running past the window is served only when the window reaches the end of the file.
    // With a size of 1000, a window from 900 to 1000 and a 40-byte record at 980, 20 bytes are
    // copied and 20 zeroed. Otherwise the caller has to refill the window.
    if (windowStart_ < 0 || start < windowStart_ || start >= windowEnd ||
        (end > windowEnd && windowEnd != size_)) {
        return false;
    }
    const int64_t available = std::min(end, windowEnd) - start;
    std::memcpy(destination, window_.get() + (start - windowStart_),
                static_cast<std::size_t>(available));
    std::memset(destination + available, 0, length - static_cast<std::size_t>(available));
    return true;
}

bool ArchiveFile::ReadDirectoryRecord(int32_t offset, std::size_t length,
                                      unsigned char* destination, const char* what,
                                      FileError& error) {
    if (!CheckRecordStart(offset, what, error)) {
        return false;
    }
    if (FromWindow(offset, length, destination)) {
        return true;
    }
    if (!FillWindow(offset, length, error)) {
        return false;
    }
    // The refilled window starts at this record, so a second miss means that the read brought
    // fewer bytes than the size taken at opening promised.
    if (!FromWindow(offset, length, destination)) {
        error.Set(0, EndedAt(windowStart_ + windowLength_));
        return false;
    }
    return true;
}

bool ArchiveFile::FillWindow(int64_t start, std::size_t length, FileError& error) {
    if (!window_) {
        window_ = std::make_unique<unsigned char[]>(WindowSize);
    }
    // Read ahead up to the window's size, but not into the blocks: stop at
    // the lowest block header known to lie beyond the directory.
    int64_t wanted = WindowSize;
    // With the limit at 5000, a 24-byte record at 4000 asks for at most 1000 bytes. At 4990 only
    // 10 are left before the limit, but 24 are asked for, since the record has to fit.
    if (directoryLimit_ > start) {
        wanted = std::min(wanted,
                          std::max<int64_t>(static_cast<int64_t>(length), directoryLimit_ - start));
    }
    wanted = std::min(wanted, size_ - start);
    std::size_t got = 0;
    // Marked empty before the buffer is overwritten, so a failed read cannot leave the old
    // position standing over other bytes.
    windowStart_ = -1;
    if (!ReadAt(start, static_cast<std::size_t>(wanted), window_.get(), got, error)) {
        return false;
    }
    if (got == 0) {
        error.Set(0, EndedAt(start));
        return false;
    }
    windowStart_ = start;
    windowLength_ = static_cast<int64_t>(got);
    return true;
}

bool ArchiveFile::ReadBlockHeader(int32_t offset, BlockHeader& header, FileError& error) {
    unsigned char bytes[BlockHeader::RecordSize];
    if (!CheckRecordStart(offset, "The block header", error)) {
        return false;
    }
    // A block header past the last entry read bounds the directory, and the lowest such offset is
    // kept. One at or before lastEntry_ says nothing about where the directory ends.
    if (offset > lastEntry_) {
        directoryLimit_ = std::min<int64_t>(directoryLimit_, offset);
    }
    // A header that the window lacks is read on its own and does not refill it, so the directory's
    // read-ahead survives a walk that alternates between entries and headers.
    if (!FromWindow(offset, sizeof bytes, bytes)) {
        const auto available =
            static_cast<std::size_t>(std::min<int64_t>(sizeof bytes, size_ - offset));
        ReadMapping::Result mapped = ReadMapping::Result::Unavailable;
        if (useMapping_) {
            // Tried once per open file, whatever comes of it. While the mapping is unavailable,
            // headers are read with ReadAt.
            if (!mappingTried_) {
                mappingTried_ = true;
                mapping_.Attach(file_.Descriptor(), size_);
            }
            mapped = mapping_.Copy(offset, available, bytes);
        }
        // Unlike Unavailable, Gone is final: it is reported as a file that ended early, with no
        // second try through ReadAt.
        if (mapped == ReadMapping::Result::Gone) {
            error.Set(0, EndedAt(offset));
            return false;
        }
        if (mapped == ReadMapping::Result::Copied) {
            Count(static_cast<int64_t>(available));
        } else {
            std::size_t got = 0;
            if (!ReadAt(offset, available, bytes, got, error)) {
                return false;
            }
            if (got != available) {
                error.Set(0, EndedAt(offset + static_cast<int64_t>(got)));
                return false;
            }
        }
        std::memset(bytes + available, 0, sizeof bytes - available);
    }
    header = BlockHeader::Decode(bytes);
    return true;
}

bool ArchiveFile::CheckRange(int64_t offset, int64_t count, FileError& error) const {
    if (!file_.IsOpen()) {
        error.Set(0, "The archive is not open.");
        return false;
    }
    // The end may equal size_, so a range of zero bytes at the very end passes.
    if (count < 0 || offset < 0 || offset > INT32_MAX || offset + count > size_) {
        error.Set(0, "The data from offset " + std::to_string(offset) + " to " +
                         std::to_string(offset + count) + " lies outside the archive, which is " +
                         std::to_string(size_) + " bytes long.");
        return false;
    }
    return true;
}

bool ArchiveFile::FromReadAhead(int32_t offset, int32_t count, unsigned char* destination,
                                FileError& error) {
    const int64_t end = static_cast<int64_t>(offset) + count;
    // A request inside the buffered range costs only a copy. Any other refills the buffer from its
    // own offset onward, so reads in rising order gain the most and a jump back costs a new read.
    if (aheadStart_ < 0 || offset < aheadStart_ || end > aheadStart_ + aheadLength_) {
        if (!ahead_ && !ahead_.Allocate(static_cast<std::size_t>(aheadSize_))) {
            return false; // read straight into the caller's buffer instead
        }
        const auto wanted =
            static_cast<std::size_t>(std::min<int64_t>(aheadSize_, size_ - offset));
        std::size_t got = 0;
        aheadStart_ = -1;
        if (!ReadAt(offset, wanted, ahead_.Data(), got, error)) {
            return false;
        }
        aheadStart_ = offset;
        aheadLength_ = static_cast<int64_t>(got);
        if (end > aheadStart_ + aheadLength_) {
            return false; // the file ended early: the plain read says where
        }
    }
    std::memcpy(destination, ahead_.Data() + (offset - aheadStart_),
                static_cast<std::size_t>(count));
    return true;
}

bool ArchiveFile::ReadBytes(int32_t offset, int32_t count, unsigned char* destination,
                            FileError& error) {
    if (!CheckRange(offset, count, error)) {
        return false;
    }
    if (readAhead_ && count <= ReadAheadLimit) {
        FileError failure;
        if (FromReadAhead(offset, count, destination, failure)) {
            return true;
        }
        // False without a text means that the buffer could not serve the request, and the plain
        // read below takes over. A text means that reading itself failed, which ends the call.
        if (!failure.Text.empty()) {
            error = failure;
            return false;
        }
    }
    std::size_t got = 0;
    if (!ReadAt(offset, static_cast<std::size_t>(count), destination, got, error)) {
        return false;
    }
    if (got != static_cast<std::size_t>(count)) {
        error.Set(0, EndedAt(static_cast<int64_t>(offset) + static_cast<int64_t>(got)));
        return false;
    }
    return true;
}

bool ArchiveFile::ReadExactly(int64_t offset, unsigned char* destination, std::size_t count,
                              FileError& error) {
    // A range inside the file lies within 32 bits: the archive's offsets do.
    if (count > static_cast<std::size_t>(INT32_MAX) ||
        !CheckRange(offset, static_cast<int64_t>(count), error)) {
        return false;
    }
    // The checks above have limited both values to INT32_MAX, so neither cast changes them.
    return ReadBytes(static_cast<int32_t>(offset), static_cast<int32_t>(count), destination, error);
}

bool ArchiveFile::ReadAt(int64_t offset, std::size_t count, unsigned char* destination,
                         std::size_t& bytesRead, FileError& error) {
    bytesRead = 0;
    FileError reason;
    ++readCalls_;
    // A short read counts as success here, with bytesRead below count; the callers decide whether
    // it means that the file ended early.
    if (!file_.ReadAt(offset, destination, count, bytesRead, reason)) {
        error.Set(reason.Code, ReadFailure(reason.Text));
        return false;
    }
    Count(static_cast<int64_t>(bytesRead));
    return true;
}

} // namespace korvex
