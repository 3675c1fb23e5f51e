#pragma once

#include <cstdint>
#include <functional>

namespace korvex {

// Compares runs of two open files through read-only mappings of both,
// without copying a byte: much faster than reading both into buffers. A run
// goes in rounds of up to Threads windows side by side, each in a thread of
// its own with mappings of its own; a slice starts at a whole number of
// SliceSize from the run's start. A page that is gone while compared (a file
// cut shorter meanwhile) is turned into a result instead of ending the
// program, in whichever thread it is touched.
class FileCompare {
public:
    static constexpr int64_t WindowSize = 16 << 20;
    static constexpr int64_t Threads = 4;
    static constexpr int64_t SliceSize = 1 << 20;

    enum class Result {
        Equal,
        Different,
        Gone,       // a file no longer holds the bytes
        Unavailable // the system refused a mapping: compare by reading
    };

    // count bytes of first at firstOffset against second at secondOffset.
    // step is told the bytes compared after every round; false stops the
    // compare, which then returns Equal with stopped set. compared tells how
    // far it got, so that a caller can read the rest after Unavailable.
    static Result Compare(int first, int64_t firstOffset, int second, int64_t secondOffset,
                          int64_t count, const std::function<bool(int64_t)>& step, bool& stopped,
                          int64_t& compared);
};

} // namespace korvex
