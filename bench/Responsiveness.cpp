#include "Responsiveness.h"

#include <algorithm>

namespace korvex::bench {

Responsiveness::Responsiveness() {
    timer_.setInterval(Interval);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        const qint64 now = clock_.nsecsElapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    });
}

void Responsiveness::Start() {
    clock_.start();
    last_ = 0;
    longest_ = 0;
    timer_.start();
}

double Responsiveness::LongestGapMs() {
    timer_.stop();
    longest_ = std::max(longest_, clock_.nsecsElapsed() - last_);
    return static_cast<double>(longest_) / 1e6;
}

} // namespace korvex::bench
