#pragma once

#include <cstddef>
#include <cstdint>

namespace korvex {

// A read-only view of an open file's pages, for reading many small records
// scattered over a large file without one system call each. The pages are
// mapped without read-around, so touching a record brings in only the pages
// that hold it. Copy() turns the fault of a page that is gone (the file was
// cut shorter after it was mapped) into a failure instead of ending the
// program.
class ReadMapping {
public:
    ReadMapping() = default;
    ~ReadMapping();
    ReadMapping(const ReadMapping&) = delete;
    ReadMapping& operator=(const ReadMapping&) = delete;

    // Maps the first length bytes of the file. False, with nothing mapped,
    // when the system refuses (no address space, a file system without
    // mappings); the caller then reads instead.
    bool Map(int descriptor, int64_t length);
    void Unmap();
    bool IsMapped() const { return base_ != nullptr; }
    int64_t Length() const { return length_; }

    // Copies count bytes at offset; the range must lie inside Length().
    // False when the file no longer holds them.
    bool Copy(int64_t offset, std::size_t count, unsigned char* destination) const;

private:
    const unsigned char* base_ = nullptr;
    int64_t length_ = 0;
};

} // namespace korvex
