/*
 * Measures how long the event loop is kept from a repeating timer. Start() clears the state, each
 * tick records the time since the one before, and LongestGapMs() closes the run with the gap still
 * open. Call it before AddTo(), or that last gap is missing from the reported figures.
 */
#include "Responsiveness.h"

#include <algorithm>
#include <functional>
#include <string>

namespace korvex::bench {

Responsiveness::Responsiveness() {
    timer_.setInterval(Interval);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        const qint64 now = clock_.nsecsElapsed();
        longest_ = std::max(longest_, now - last_);
        gaps_.push_back(static_cast<double>(now - last_) / 1e6);
        last_ = now;
    });
}

void Responsiveness::Start() {
    clock_.start();
    last_ = 0;
    longest_ = 0;
    gaps_.clear();
    timer_.start();
}

double Responsiveness::LongestGapMs() {
    // Only the first call after Start() adds the open gap; later calls return the same result.
    if (timer_.isActive()) {
        timer_.stop();
        const qint64 now = clock_.nsecsElapsed();
        longest_ = std::max(longest_, now - last_);
        gaps_.push_back(static_cast<double>(now - last_) / 1e6);
    }
    return static_cast<double>(longest_) / 1e6;
}

void Responsiveness::AddTo(Values& values) const {
    std::vector<double> sorted = gaps_;
    // Longest first, because GapPool fills up with the last value reported, which must be the
    // shortest.
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    values["gap_count"] = static_cast<double>(sorted.size());
    for (std::size_t i = 0; i < sorted.size() && i < ReportedGaps; ++i) {
        values["gap_" + std::to_string(i)] = sorted[i];
    }
}

} // namespace korvex::bench
