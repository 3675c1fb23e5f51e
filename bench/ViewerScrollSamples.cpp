/*
 * Gathers the figures of several scroll runs and writes their summary into a row. Add() is called
 * once for each run, Fill() after the last.
 */
#include "ViewerScrollSamples.h"

#include <algorithm>

namespace korvex::bench {

void ViewerScrollSamples::Add(const Values& values, ReportRow& row) {
    row.korvex.Add(values.at("seconds"));
    mean_.Add(values.at("scroll_ms_mean"));
    slowest_.Add(values.at("scroll_ms_max"));
    // Starting from 0, a negative growth counts as none.
    growth_ = std::max(growth_, values.at("rss_growth_bytes"));
    peak_ = std::max(peak_, values.at("peak_rss_bytes"));
}

void ViewerScrollSamples::Fill(ReportRow& row) const {
    row.peakRssBytes = peak_;
    row.extra["rss_growth_bytes"] = growth_;
    row.extra["scroll_ms_mean"] = mean_.Median();
    row.extra["scroll_ms_max"] = slowest_.Max();
}

} // namespace korvex::bench
