#include "ArchiveFile.h"

#include "StdioFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace korvex {

ArchiveFile::ArchiveFile() = default;

ArchiveFile::~ArchiveFile() {
    Close();
}

bool ArchiveFile::Open(const std::string& path) {
    Close();
    path_ = path;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error_ = "Cannot open the archive \"" + path + "\": it is a folder.";
        return false;
    }
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr) {
        error_ = "Cannot open the archive \"" + path + "\": " + StdioFile::SystemText(errno) + ".";
        return false;
    }
    // Reads are sized by this class; stdio's own buffer would only copy twice.
    std::setvbuf(file, nullptr, _IONBF, 0);
    if (std::fseek(file, 0, SEEK_END) != 0) {
        const int error = errno;
        std::fclose(file);
        error_ = "Cannot read the archive \"" + path + "\": " + StdioFile::SystemText(error) + ".";
        return false;
    }
    const long size = std::ftell(file);
    if (size < 0) {
        const int error = errno;
        std::fclose(file);
        error_ = "Cannot read the archive \"" + path + "\": " + StdioFile::SystemText(error) + ".";
        return false;
    }
    file_ = file;
    size_ = size;
    position_ = -1;
    readCalls_ = 0;
    windows_ = {};
    return true;
}

void ArchiveFile::Close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    windowBuffer_.reset();
    windows_ = {};
}

bool ArchiveFile::ReadArchiveHeader(ArchiveHeader& header) {
    unsigned char bytes[ArchiveHeader::RecordSize];
    if (!ReadRecord(0, sizeof bytes, bytes, "The archive header")) {
        return false;
    }
    header = ArchiveHeader::Decode(bytes);
    return true;
}

bool ArchiveFile::ReadDirEntry(int32_t offset, DirEntry& entry) {
    unsigned char bytes[DirEntry::RecordSize];
    if (!ReadRecord(offset, sizeof bytes, bytes, "The directory entry")) {
        return false;
    }
    entry = DirEntry::Decode(bytes);
    return true;
}

bool ArchiveFile::ReadBlockHeader(int32_t offset, BlockHeader& header) {
    unsigned char bytes[BlockHeader::RecordSize];
    if (!ReadRecord(offset, sizeof bytes, bytes, "The block header")) {
        return false;
    }
    header = BlockHeader::Decode(bytes);
    return true;
}

bool ArchiveFile::ReadRecord(int32_t offset, std::size_t length, unsigned char* destination,
                             const char* what) {
    if (file_ == nullptr) {
        error_ = "The archive is not open.";
        return false;
    }
    if (offset < 0 || offset >= size_) {
        error_ = std::string(what) + " at offset " + std::to_string(offset) +
                 " starts outside the archive, which is " + std::to_string(size_) + " bytes long.";
        return false;
    }
    const int64_t start = offset;
    const int64_t end = start + static_cast<int64_t>(length);

    // A window serves a record that starts inside it and either ends inside
    // it or runs past the end of the file, which the window reaches.
    Window* window = nullptr;
    for (Window& candidate : windows_) {
        const int64_t windowEnd = candidate.start + candidate.length;
        if (candidate.start >= 0 && start >= candidate.start && start < windowEnd &&
            (end <= windowEnd || windowEnd == size_)) {
            window = &candidate;
            break;
        }
    }
    if (window == nullptr) {
        window = &*std::min_element(
            windows_.begin(), windows_.end(),
            [](const Window& a, const Window& b) { return a.lastUse < b.lastUse; });
        if (!FillWindow(*window, start)) {
            return false;
        }
    }
    window->lastUse = ++useClock_;

    const auto slot = static_cast<std::size_t>(window - windows_.data());
    const unsigned char* base = windowBuffer_.get() + slot * WindowSize;
    const int64_t available = std::min<int64_t>(end, window->start + window->length) - start;
    std::memcpy(destination, base + (start - window->start), static_cast<std::size_t>(available));
    std::memset(destination + available, 0, length - static_cast<std::size_t>(available));
    return true;
}

bool ArchiveFile::FillWindow(Window& window, int64_t start) {
    if (!windowBuffer_) {
        windowBuffer_ = std::make_unique<unsigned char[]>(windows_.size() * WindowSize);
    }
    const auto slot = static_cast<std::size_t>(&window - windows_.data());
    const auto wanted = static_cast<std::size_t>(std::min<int64_t>(WindowSize, size_ - start));
    std::size_t got = 0;
    window.start = -1;
    if (!ReadAt(start, wanted, windowBuffer_.get() + slot * WindowSize, got)) {
        return false;
    }
    if (got == 0) {
        error_ = "The archive \"" + path_ + "\" ended at offset " + std::to_string(start) +
                 " while it was being read; it may have been changed.";
        return false;
    }
    window.start = start;
    window.length = static_cast<int64_t>(got);
    return true;
}

bool ArchiveFile::ReadBytes(int32_t offset, int32_t count, unsigned char* destination) {
    if (file_ == nullptr) {
        error_ = "The archive is not open.";
        return false;
    }
    if (count < 0 || offset < 0 || static_cast<int64_t>(offset) + count > size_) {
        error_ = "The data from offset " + std::to_string(offset) + " to " +
                 std::to_string(static_cast<int64_t>(offset) + count) +
                 " lies outside the archive, which is " + std::to_string(size_) + " bytes long.";
        return false;
    }
    std::size_t got = 0;
    if (!ReadAt(offset, static_cast<std::size_t>(count), destination, got)) {
        return false;
    }
    if (got != static_cast<std::size_t>(count)) {
        error_ = "The archive \"" + path_ + "\" ended at offset " +
                 std::to_string(static_cast<int64_t>(offset) + static_cast<int64_t>(got)) +
                 " while it was being read; it may have been changed.";
        return false;
    }
    return true;
}

bool ArchiveFile::ReadAt(int64_t offset, std::size_t count, unsigned char* destination,
                         std::size_t& bytesRead) {
    bytesRead = 0;
    if (position_ != offset) {
        if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) {
            error_ =
                "Cannot read the archive \"" + path_ + "\": " + StdioFile::SystemText(errno) + ".";
            position_ = -1;
            return false;
        }
        position_ = offset;
    }
    while (bytesRead < count) {
        errno = 0;
        ++readCalls_;
        const std::size_t got = std::fread(destination + bytesRead, 1, count - bytesRead, file_);
        bytesRead += got;
        position_ += static_cast<int64_t>(got);
        if (got == 0) {
            if (std::ferror(file_) != 0) {
                const int error = errno;
                std::clearerr(file_);
                position_ = -1;
                error_ = "Cannot read the archive \"" + path_ +
                         "\": " + StdioFile::SystemText(error != 0 ? error : EIO) + ".";
                return false;
            }
            std::clearerr(file_);
            break; // end of file
        }
    }
    return true;
}

} // namespace korvex
