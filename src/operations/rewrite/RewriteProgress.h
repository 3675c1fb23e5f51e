#pragma once

#include <cstdint>

namespace korvex {

// How a rewrite of an archive reports how far it got, and learns that it is
// to stop: after every piece written and every piece compared.
class RewriteProgress {
public:
    virtual ~RewriteProgress() = default;
    // done of total bytes; false stops the work.
    virtual bool Advance(int64_t done, int64_t total) = 0;
};

} // namespace korvex
