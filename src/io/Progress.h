#pragma once

#include <cstdint>
#include <functional>
#include <utility>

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
    // Once, when the work itself begins (after its checks), with the units
    // of the whole; the window shows its progress window here.
    virtual void Begin(int64_t /*total*/) {}
    // done of total units; false stops the work.
    virtual bool Advance(int64_t done, int64_t total) = 0;
};

// Goes on to the end and shows nothing.
class NoProgress : public Progress {
public:
    bool Advance(int64_t, int64_t) override { return true; }
};

// Shows nothing and stops once stop, when given, says so.
class StopWhen : public Progress {
public:
    explicit StopWhen(std::function<bool()> stop) : stop_(std::move(stop)) {}
    bool Advance(int64_t, int64_t) override { return !stop_ || !stop_(); }

private:
    std::function<bool()> stop_;
};

} // namespace korvex
