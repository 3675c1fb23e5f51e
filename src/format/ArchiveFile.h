#pragma once

#include "io/FileError.h"

#include "format/ArchiveHeader.h"
#include "format/BlockHeader.h"
#include "format/DirEntry.h"

#include "io/PageBuffer.h"
#include "io/PosixFile.h"
#include "io/ReadMapping.h"
#include "io/copy/CopySource.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

namespace korvex {

// Read-only access to one archive file.
//
// The archive header and the directory entries are read through a read-ahead
// window that stays within the directory: it never reaches past the lowest
// block header the walk has met beyond the current entry, so in an archive
// laid out as header, directory, blocks, the load reads the directory once
// and no block data. A block header read takes that record only: 64 bytes,
// or what the file holds from its offset. It is copied from a read-only
// mapping of the stretch of the archive around it (touching only the pages
// that hold it), or read with one system call where the archive cannot be
// mapped.
//
// A record that starts inside the file but runs past its end gets zeros for
// the missing bytes; a record that starts outside the file is a failure. Byte
// ranges (block data) must lie wholly inside the file and are read straight
// into the caller's buffer, or copied by the kernel to an output: the archive
// is the source of a range copy (see RangeCopy), which BlockReader makes.
//
// Opening never waits on a FIFO or a device: anything but an ordinary file
// is refused. Every operation returns false on failure with a description in
// error. The file is closed by Close() or the destructor.
class ArchiveFile : public CopySource {
public:
    ArchiveFile();
    ~ArchiveFile() override;
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    bool Open(const std::string& path, FileError& error);
    // "Cannot open the archive "<path>": <reason>.", what Open fails with.
    static std::string OpenFailure(const std::string& path, const std::string& reason);
    void Close();
    bool IsOpen() const { return file_.IsOpen(); }

    // The file's size in bytes, as found when it was opened.
    int64_t Size() const { return size_; }
    const std::string& Path() const { return path_; }

    bool ReadArchiveHeader(ArchiveHeader& header, FileError& error);
    bool ReadDirEntry(int32_t offset, DirEntry& entry, FileError& error);
    bool ReadBlockHeader(int32_t offset, BlockHeader& header, FileError& error);

    // Reads exactly count bytes at offset into destination. The range
    // [offset, offset + count) must lie inside the file.
    bool ReadBytes(int32_t offset, int32_t count, unsigned char* destination, FileError& error);
    // Reads of up to ReadAheadLimit bytes are served from a read-ahead
    // buffer of ReadAheadSize bytes once this is on: a batch reads the data
    // of many small blocks in increasing order, and takes one read call for
    // a megabyte of them instead of one each. Larger reads go straight to
    // the caller's buffer as before.
    // size (at least ReadAheadLimit, given before the first read) is how much
    // one read takes: a batch of several writers reads the stretch of the
    // blocks one writer takes, not the others' too.
    void ReadAheadData(bool on, int32_t size = ReadAheadSize) {
        readAhead_ = on;
        aheadSize_ = std::max(size, ReadAheadLimit);
    }
    static constexpr int32_t ReadAheadSize = 1024 * 1024;
    static constexpr int32_t ReadAheadLimit = 64 * 1024;

    // As the source of a range copy: ReadBytes, with a range that must lie
    // inside the file; the kernel copies from File(), and the bytes it
    // moves are counted with those read.
    const PosixFile* KernelFile() const override { return &file_; }
    bool ReadExactly(int64_t offset, unsigned char* destination, std::size_t count,
                     FileError& error) override;
    // Whether the kernel's copy from offset to an output at position
    // outputOffset is the faster way (see PosixFile::KernelCopyPays). The
    // archive's file system is asked once per Open, not per block.
    bool KernelCopyPays(int64_t offset, int64_t outputOffset) const override;
    // "The archive "<path>" ended at offset <offset> while it was being
    // read; it may have been changed."
    std::string EndedAt(int64_t offset) const override;
    void KernelMoved(int64_t bytes) override { Count(bytes); }

    // The open file itself.
    const PosixFile& File() const { return file_; }

    // How many read system calls have been made, and how many bytes have been
    // taken from the file (by reads and from the mapping), since Open(); lets
    // tests and benchmarks see what a walk costs and that it reads no data.
    int64_t ReadCalls() const { return readCalls_; }
    int64_t BytesRead() const { return bytesRead_; }
    // The same, summed over every archive this process has opened, for
    // measuring the operations that open their own.
    static int64_t BytesReadByAll();

    // Block headers come from a mapping of the file unless this is turned
    // off, before the first of them is read; then each is one read call.
    void UseMapping(bool use) { useMapping_ = use; }
    bool Mapped() const { return mapping_.Used(); }

    static constexpr int32_t WindowSize = 32 * 1024;

private:
    // Fails unless the file is open and [offset, offset + count) lies inside it.
    bool CheckRange(int64_t offset, int64_t count, FileError& error) const;
    // A record of the archive header or the directory, through the window.
    bool ReadDirectoryRecord(int32_t offset, std::size_t length, unsigned char* destination,
                             const char* what, FileError& error);
    bool FillWindow(int64_t start, std::size_t length, FileError& error);
    // Copies what the window holds of [start, start + length) when it holds
    // the record: all of it, or all the file holds of it.
    bool FromWindow(int64_t start, std::size_t length, unsigned char* destination) const;
    bool CheckRecordStart(int32_t offset, const char* what, FileError& error) const;
    bool ReadAt(int64_t offset, std::size_t count, unsigned char* destination,
                std::size_t& bytesRead, FileError& error);
    void Count(int64_t bytes);
    // "Cannot read the archive "<path>": <reason>."
    std::string ReadFailure(const std::string& reason) const;

    PosixFile file_;
    ReadMapping mapping_;
    bool useMapping_ = true;
    bool mappingTried_ = false;
    // Whether the archive lies on a network file system: -1 until asked.
    mutable int copiesOnServer_ = -1;
    std::string path_;
    int64_t size_ = 0;
    int64_t readCalls_ = 0;
    int64_t bytesRead_ = 0;

    // The read-ahead of block data (see ReadAheadData).
    bool FromReadAhead(int32_t offset, int32_t count, unsigned char* destination, FileError& error);
    bool readAhead_ = false;
    int32_t aheadSize_ = ReadAheadSize;
    PageBuffer ahead_;
    int64_t aheadStart_ = -1;
    int64_t aheadLength_ = 0;

    std::unique_ptr<unsigned char[]> window_;
    int64_t windowStart_ = -1;
    int64_t windowLength_ = 0;
    // The offset of the directory entry read last, and the lowest block
    // header offset met beyond it: where the directory must end.
    int64_t lastEntry_ = -1;
    int64_t directoryLimit_ = INT64_MAX;
};

} // namespace korvex
