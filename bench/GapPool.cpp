/*
 * Pools the timer gaps of several runs into one list and takes a percentile over it. Add()
 * restores a run's full gap count from its reported values, so a run with more gaps weighs more.
 */
#include "GapPool.h"

#include "Responsiveness.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace korvex::bench {

void GapPool::Add(const Values& values) {
    const auto count = values.find("gap_count");
    if (count == values.end()) {
        return;
    }
    const auto total = static_cast<std::size_t>(count->second);
    double shortest = 0.0;
    std::size_t reported = 0;
    for (; reported < total && reported < Responsiveness::ReportedGaps; ++reported) {
        const auto gap = values.find("gap_" + std::to_string(reported));
        if (gap == values.end()) {
            break;
        }
        shortest = gap->second;
        gaps_.push_back(shortest);
    }
    // With 100 gaps and 64 reported, the last value read goes in 36 more times.
    gaps_.insert(gaps_.end(), total - reported, shortest);
}

std::optional<double> GapPool::Percentile99() const {
    if (gaps_.empty()) {
        return std::nullopt;
    }
    std::vector<double> sorted = gaps_;
    std::sort(sorted.begin(), sorted.end());
    // For 150 gaps the rank is ceil(148.5) = 149, which is index 148.
    const auto rank =
        static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(sorted.size())));
    return sorted[std::max<std::size_t>(rank, 1) - 1];
}

} // namespace korvex::bench
