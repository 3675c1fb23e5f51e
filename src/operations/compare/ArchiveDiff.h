#pragma once

#include "operations/compare/DiffResult.h"
#include "operations/compare/DiffSide.h"

#include <functional>

namespace korvex {

// Compares two sides entry by entry: the k-th entry of a key in OLD with the
// k-th of that key in NEW. A pair of different sizes is changed without a
// read; a pair of one size is changed when the XXH3 hashes of their bytes
// differ. Every entry is read at most once, the pairs hashed by several
// threads (each with its own readers) when there are many bytes.
class ArchiveDiff {
public:
    static constexpr int64_t ThreadedBytes = 8 * 1024 * 1024;
    static constexpr int MaxThreads = 8;

    // stop is asked between entries; true ends the comparison early, its
    // result then incomplete.
    static DiffResult Compare(const DiffSide& oldSide, const DiffSide& newSide,
                              const std::function<bool()>& stop = {});
};

} // namespace korvex
