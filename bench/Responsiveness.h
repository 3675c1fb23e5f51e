#pragma once

#include <QElapsedTimer>
#include <QTimer>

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

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

} // namespace korvex::bench
