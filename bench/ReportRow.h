#pragma once

#include "Samples.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace korvex::bench {

// One line of the report: a case at one size, Korvex's runs beside the
// baseline's, and the targets it is held to.
struct ReportRow {
    // load, extract_vs_cp, extract_vs_loop, view, startup, batch, ...
    std::string kase;
    // Blocks for a load, bytes for an extraction or a view.
    int64_t size = 0;
    // The piece size of an extraction.
    std::optional<int64_t> piece;
    // Seconds of each run.
    Samples korvex;
    Samples baseline;
    // What the baseline is, for the text report ("bare walk", "cp", ...).
    std::string baselineName;
    std::optional<double> bytesPerBlock;
    // The longest wait of the 10 ms timer over Korvex's runs, and over the
    // baseline's.
    std::optional<double> longestGapMs;
    std::optional<double> baselineLongestGapMs;
    // The 99th percentile of every gap of the timer over Korvex's runs.
    std::optional<double> gapP99Ms;
    // The largest peak resident size of Korvex's runs.
    std::optional<double> peakRssBytes;
    // Further figures, printed by name.
    std::map<std::string, double> extra;
    // The targets in words, and whether the run met them all.
    std::string target;
    std::optional<bool> met;

    // The ratio of the medians, when there is a baseline.
    std::optional<double> Ratio() const;
    std::string Json() const;
    std::string Text() const;
};

} // namespace korvex::bench
