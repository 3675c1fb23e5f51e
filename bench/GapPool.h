#pragma once

#include "ChildRun.h"

#include <optional>
#include <vector>

namespace korvex::bench {

// The gaps of the 10 ms timer over all runs of a case, for the 99th
// percentile beside the longest: one hiccup of a shared machine shows in
// the longest gap only, a pass that keeps the events waiting in both.
//
// Each child reports its gap count and its longest gaps (see
// Responsiveness::AddTo); the gaps it did not report count as its shortest
// reported one, so the percentile is exact while no run holds more than
// ReportedGaps of the longest percent, and an upper bound otherwise.
class GapPool {
public:
    void Add(const Values& values);
    bool Empty() const { return gaps_.empty(); }
    // The gap that 99 % of the gaps do not exceed (nearest rank).
    std::optional<double> Percentile99() const;

private:
    std::vector<double> gaps_;
};

} // namespace korvex::bench
