#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <string>

namespace korvex {

// A read-only mapping of a whole archive that the search threads share, so
// that the finder reads the page cache's bytes where they lie instead of a
// copy of them in a buffer of its own: a search of cached data then costs
// the pages' entries in the mapping, not a copy of every byte.
//
// The archive may be cut shorter while it is searched; a read of a page
// that is gone raises SIGBUS. Guarded() runs a piece of the search with that
// fault turned into false on the thread that met it, so the caller reads the
// block again with system calls and reports what they say. Only code that
// holds no locks and owns nothing to clean up may run inside Guarded(): the
// fault leaves it by a jump.
class SearchMapping {
public:
    SearchMapping() = default;
    ~SearchMapping();
    SearchMapping(const SearchMapping&) = delete;
    SearchMapping& operator=(const SearchMapping&) = delete;

    // Maps the archive at path as it is now; false when it cannot be opened
    // or mapped (the search then reads instead).
    bool Map(const std::string& path);
    const unsigned char* Data() const { return data_; }
    // The bytes mapped: the archive's size when it was mapped.
    int64_t Size() const { return size_; }
    bool Mapped() const { return data_ != nullptr; }
    // Whether [start, end) of the archive lies inside the mapping.
    bool Holds(int64_t start, int64_t end) const {
        return data_ != nullptr && start >= 0 && start <= end && end <= size_;
    }

    // Runs work; false when a read of the mapping faulted inside it.
    template <typename Work>
    static bool Guarded(Work&& work) {
        sigjmp_buf jump;
        if (sigsetjmp(jump, 0) != 0) {
            Disarm();
            return false;
        }
        Arm(&jump);
        work();
        Disarm();
        return true;
    }

private:
    // Where a fault on this thread jumps to (nullptr: nowhere, the fault is
    // not the search's).
    static void Arm(sigjmp_buf* jump);
    static void Disarm();

    unsigned char* data_ = nullptr;
    int64_t size_ = 0;
};

} // namespace korvex
