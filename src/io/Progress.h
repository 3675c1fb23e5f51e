#pragma once

#include <cstdint>

namespace korvex {

// How a long piece of work (a load, an extraction, a batch, a rewrite)
// reports how far it got and learns whether to go on: after every step it
// calls Advance with the units done of the whole (blocks for a load, bytes
// for the others). The window's side shows the share and lets its events
// run there; the command line draws its progress line and tests its signal
// flag.
class Progress {
public:
    virtual ~Progress() = default;
    // done of total units; false stops the work.
    virtual bool Advance(int64_t done, int64_t total) = 0;
};

// Goes on to the end and shows nothing.
class NoProgress : public Progress {
public:
    bool Advance(int64_t, int64_t) override { return true; }
};

} // namespace korvex
