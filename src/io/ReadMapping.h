#pragma once

#include <cstddef>
#include <cstdint>

namespace korvex {

// Read-only views of an open file's pages, for reading many small records
// scattered over a large file without one system call each. One stretch of
// the file is mapped at a time, without read-around, so touching a record
// brings in only the pages that hold it and the mapping never holds more
// than one stretch of the file in memory; a record outside the stretch maps
// the stretch that starts at its page.
//
// The stretch starts at ChunkSize bytes and fits its size to how far apart
// the records lie: when a walk forward leaves a stretch that served fewer
// than DenseRecords of them, the next one is twice as long, up to
// MaxChunkSize. Records 100 bytes apart keep the first size; the headers of
// blocks a few kilobytes long would otherwise remap every 50 records, and a
// walk over them took a quarter longer. What such a walk costs beyond that
// is the kernel's entering and removing each page of the stretch: little
// where the file's pages are cached in large folios (as after reading it
// from an ext4 or tmpfs disk), about 0.6 us a page where they are cached
// page by page (as after small writes).
//
// Copy() turns the fault of a page that is gone (the file was cut shorter
// after it was opened) into a failure instead of ending the program.
class ReadMapping {
public:
    static constexpr int64_t ChunkSize = 256 * 1024;
    static constexpr int64_t MaxChunkSize = 4 * 1024 * 1024;
    static constexpr int64_t DenseRecords = 1024;

    enum class Result { Copied, Gone, Unavailable };

    ReadMapping() = default;
    ~ReadMapping();
    ReadMapping(const ReadMapping&) = delete;
    ReadMapping& operator=(const ReadMapping&) = delete;

    // Reads through the descriptor, which must stay open, whose file held
    // length bytes when it was opened.
    void Attach(int descriptor, int64_t length);
    void Detach();

    // Copies count bytes at offset; the range must lie inside the length.
    // Unavailable when the system refuses a mapping (the caller then reads
    // instead); Gone when the file no longer holds the bytes.
    Result Copy(int64_t offset, std::size_t count, unsigned char* destination);
    // True once a stretch has been mapped.
    bool Used() const { return used_; }
    // How many stretches have been mapped since Attach(), and the length of
    // the next one.
    int64_t Mappings() const { return mappings_; }
    int64_t StretchSize() const { return stretch_; }

private:
    bool MapAround(int64_t offset, std::size_t count);
    void Unmap();

    int descriptor_ = -1;
    int64_t length_ = 0;
    const unsigned char* base_ = nullptr;
    int64_t start_ = 0;  // the file offset of base_
    int64_t mapped_ = 0; // bytes mapped from start_
    int64_t stretch_ = ChunkSize;
    int64_t served_ = 0; // records copied from the current stretch
    int64_t mappings_ = 0;
    bool used_ = false;
    bool failed_ = false;
    bool held_ = false; // the bus-error action is ours while set
};

} // namespace korvex
