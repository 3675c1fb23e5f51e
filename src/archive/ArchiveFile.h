#pragma once

#include "ArchiveHeader.h"
#include "BlockHeader.h"
#include "DirEntry.h"

#include "io/StdioFile.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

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
// Every operation returns false on failure with a description in error. The
// file is closed by Close() or the destructor.
class ArchiveFile {
public:
    ArchiveFile();
    ~ArchiveFile();
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    bool Open(const std::string& path, std::string& error);
    void Close();
    bool IsOpen() const { return file_.IsOpen(); }

    // The file's size in bytes, as found when it was opened.
    int64_t Size() const { return size_; }
    const std::string& Path() const { return path_; }

    bool ReadArchiveHeader(ArchiveHeader& header, std::string& error);
    bool ReadDirEntry(int32_t offset, DirEntry& entry, std::string& error);
    bool ReadBlockHeader(int32_t offset, BlockHeader& header, std::string& error);

    // Reads exactly count bytes at offset into destination. The range
    // [offset, offset + count) must lie inside the file.
    bool ReadBytes(int32_t offset, int32_t count, unsigned char* destination, std::string& error);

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
                    const char* what, std::string& error);
    bool FillWindow(Window& window, int64_t start, std::string& error);
    bool ReadAt(int64_t offset, std::size_t count, unsigned char* destination,
                std::size_t& bytesRead, std::string& error);
    // "Cannot read the archive "<path>": <reason>."
    std::string ReadFailure(const std::string& reason) const;
    std::string EndedEarly(int64_t offset) const;

    StdioFile file_;
    std::string path_;
    int64_t size_ = 0;
    int64_t position_ = -1; // where the next read starts, -1 when unknown
    int64_t readCalls_ = 0;
    uint64_t useClock_ = 0;
    std::array<Window, 2> windows_{};
    std::unique_ptr<unsigned char[]> windowBuffer_;
};

} // namespace korvex
