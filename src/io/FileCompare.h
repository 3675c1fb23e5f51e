#pragma once

#include <cstdint>
#include <functional>

namespace korvex {

// Compares runs of two open files through read-only mappings of both, a
// window at a time, without copying a byte: much faster than reading both
// into buffers. A page that is gone while compared (a file cut shorter
// meanwhile) is turned into a result instead of ending the program.
class FileCompare {
public:
    static constexpr int64_t WindowSize = 16 << 20;

    enum class Result {
        Equal,
        Different,
        Gone,       // a file no longer holds the bytes
        Unavailable // the system refused a mapping: compare by reading
    };

    // count bytes of first at firstOffset against second at secondOffset.
    // step is told the bytes compared after every window; false stops the
    // compare, which then returns Equal with stopped set. compared tells how
    // far it got, so that a caller can read the rest after Unavailable.
    static Result Compare(int first, int64_t firstOffset, int second, int64_t secondOffset,
                          int64_t count, const std::function<bool(int64_t)>& step, bool& stopped,
                          int64_t& compared);
};

} // namespace korvex
