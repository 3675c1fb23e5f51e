#pragma once

#include "ChildRun.h"
#include "ReportRow.h"
#include "Samples.h"

namespace korvex::bench {

// The figures of several ViewerScroll runs: the opening times go to the
// row's Korvex samples; the peak, the largest growth, the median of the mean
// repaints and the slowest repaint go to the row at the end.
class ViewerScrollSamples {
public:
    // One run's values.
    void Add(const Values& values, ReportRow& row);
    // The largest growth of the peak resident size, in bytes.
    double Growth() const { return growth_; }
    // The slowest repaint of all runs, in ms.
    double SlowestMs() const { return slowest_.Max(); }
    void Fill(ReportRow& row) const;

private:
    Samples mean_;
    Samples slowest_;
    double growth_ = 0.0;
    double peak_ = 0.0;
};

} // namespace korvex::bench
