#pragma once

#include "ArchiveHeader.h"
#include "BlockHeader.h"
#include "DirEntry.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace korvex {

// Read-only access to one archive file.
//
// Fixed-length records (the header, directory entries, block headers) are
// read through two small read-ahead windows, one usually following the
// directory and one the block headers, so a directory walk costs one system
// call per window rather than one per record. A record that starts inside the
// file but runs past its end gets zeros for the missing bytes; a record that
// starts outside the file is a failure. Byte ranges (block data) must lie
// wholly inside the file and are read straight into the caller's buffer.
//
// Every operation returns false on failure and leaves a description in
// ErrorString(). The file is closed by Close() or the destructor.
class ArchiveFile {
public:
    ArchiveFile();
    ~ArchiveFile();
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }

    // The file's size in bytes, as found when it was opened.
    int64_t Size() const { return size_; }
    const std::string& Path() const { return path_; }
    const std::string& ErrorString() const { return error_; }

    bool ReadArchiveHeader(ArchiveHeader& header);
    bool ReadDirEntry(int32_t offset, DirEntry& entry);
    bool ReadBlockHeader(int32_t offset, BlockHeader& header);

    // Reads exactly count bytes at offset into destination. The range
    // [offset, offset + count) must lie inside the file.
    bool ReadBytes(int32_t offset, int32_t count, unsigned char* destination);

    // How many read system calls have been made since Open(); lets tests and
    // benchmarks see that records are served from the windows.
    int64_t ReadCalls() const { return readCalls_; }

    static constexpr int32_t WindowSize = 32 * 1024;

private:
    struct Window {
        int64_t start = -1;
        int64_t length = 0;
        uint64_t lastUse = 0;
    };

    bool ReadRecord(int32_t offset, std::size_t length, unsigned char* destination,
                    const char* what);
    bool FillWindow(Window& window, int64_t start);
    bool ReadAt(int64_t offset, std::size_t count, unsigned char* destination,
                std::size_t& bytesRead);

    std::FILE* file_ = nullptr;
    std::string path_;
    std::string error_;
    int64_t size_ = 0;
    int64_t position_ = -1; // where the next read starts, -1 when unknown
    int64_t readCalls_ = 0;
    uint64_t useClock_ = 0;
    std::array<Window, 2> windows_{};
    std::unique_ptr<unsigned char[]> windowBuffer_;
};

} // namespace korvex
