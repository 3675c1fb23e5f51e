#pragma once

#include "ChildRun.h"

#include <QElapsedTimer>
#include <QTimer>

#include <vector>

namespace korvex::bench {

// A timer due every 10 ms while an operation runs; the longest time between
// two of its ticks is how long a click on Cancel could wait at worst.
class Responsiveness {
public:
    static constexpr int Interval = 10; // milliseconds

    Responsiveness();
    void Start();
    // Stops the timer and returns the longest gap, the one up to now included.
    double LongestGapMs();
    // Every gap of the run, the last one up to LongestGapMs() included.
    const std::vector<double>& GapsMs() const { return gaps_; }
    // Puts the run's gaps into a child's figures for GapPool: their count
    // and the longest ReportedGaps of them.
    void AddTo(Values& values) const;

    static constexpr int ReportedGaps = 64;

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    std::vector<double> gaps_;
};

} // namespace korvex::bench
