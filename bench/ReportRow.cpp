/*
 * Turns one row of measurements into a JSON object or a line of text. Both forms take the ratio
 * from Ratio() and the rest from the row's fields. They differ in what they do with absent
 * figures: Json() writes its fixed keys each time, with null for a missing number, while Text()
 * mostly leaves the part out.
 */
#include "ReportRow.h"

#include <cmath>
#include <cstdio>

namespace korvex::bench {

namespace {

// JSON has no NaN or infinity, so these become null. Six significant digits are kept: 1234567 is
// written as 1.23457e+06, so large byte counts are rounded.
std::string Number(double value) {
    if (!std::isfinite(value)) {
        return "null";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string Optional(const std::optional<double>& value) {
    return value ? Number(*value) : "null";
}

// Puts a backslash before quotes and backslashes, which would otherwise end the string early or
// start an escape.
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

// Below 1 Korvex is faster: medians of 0.9 and 1.2 give 0.75. There is no value when either side
// has no samples or the baseline median is 0, which avoids a division by zero.
std::optional<double> ReportRow::Ratio() const {
    if (korvex.Empty() || baseline.Empty() || baseline.Median() <= 0.0) {
        return std::nullopt;
    }
    return korvex.Median() / baseline.Median();
}

std::string ReportRow::Json() const {
    // Median() returns 0 for no samples; the empty optional makes that null, so it can't be taken
    // for a measured 0.
    const auto median = [](const Samples& s) {
        return s.Empty() ? std::optional<double>() : std::optional<double>(s.Median());
    };
    std::string json = "{\"case\":" + Quoted(kase);
    json += ",\"size\":" + std::to_string(size);
    json += ",\"piece\":" + (piece ? std::to_string(*piece) : std::string("null"));
    json += ",\"runs\":" + std::to_string(korvex.Count());
    json += ",\"korvex_median\":" + Optional(median(korvex));
    json += ",\"baseline_median\":" + Optional(median(baseline));
    json += ",\"ratio\":" + Optional(Ratio());
    json += ",\"min\":" + Optional(korvex.Empty() ? std::nullopt : std::optional(korvex.Min()));
    json += ",\"max\":" + Optional(korvex.Empty() ? std::nullopt : std::optional(korvex.Max()));
    json += ",\"baseline_min\":" +
            Optional(baseline.Empty() ? std::nullopt : std::optional(baseline.Min()));
    json += ",\"baseline_max\":" +
            Optional(baseline.Empty() ? std::nullopt : std::optional(baseline.Max()));
    json += ",\"baseline\":" + Quoted(baselineName);
    json += ",\"bytes_per_block\":" + Optional(bytesPerBlock);
    json += ",\"longest_gap_ms\":" + Optional(longestGapMs);
    json += ",\"baseline_longest_gap_ms\":" + Optional(baselineLongestGapMs);
    json += ",\"gap_p99_ms\":" + Optional(gapP99Ms);
    json += ",\"peak_rss_bytes\":" + Optional(peakRssBytes);
    // The extra figures become keys on the same level as the fixed ones, in the map's name order,
    // so their names must differ from the fixed keys.
    for (const auto& [name, value] : extra) {
        json += "," + Quoted(name) + ":" + Number(value);
    }
    json += ",\"target\":" + Quoted(target);
    // Three states: null means that no verdict was set, which is not the same as a missed target.
    json += ",\"target_met\":" + (met ? std::string(*met ? "true" : "false") : "null");
    return json + "}";
}

std::string ReportRow::Text() const {
    // Called only for samples that are not empty, since the statistics of an empty set would read
    // as real zeros.
    const auto seconds = [](const Samples& s) {
        return Format("%.4f s", s.Median()) + " (" + Format("%.4f", s.Min()) + "-" +
               Format("%.4f", s.Max()) + ")";
    };
    std::string text = kase + " size " + std::to_string(size);
    if (piece) {
        text += " piece " + std::to_string(*piece);
    }
    text += ": korvex " + (korvex.Empty() ? std::string("-") : seconds(korvex));
    if (!baseline.Empty()) {
        text += ", " + baselineName + " " + seconds(baseline);
    }
    if (const auto ratio = Ratio()) {
        text += ", ratio " + Format("%.3f", *ratio);
    }
    if (bytesPerBlock) {
        text += ", " + Format("%.1f", *bytesPerBlock) + " B/block";
    }
    if (longestGapMs) {
        text += ", longest gap " + Format("%.1f", *longestGapMs) + " ms";
        if (gapP99Ms) {
            text += " (p99 " + Format("%.1f", *gapP99Ms) + " ms)";
        }
    }
    if (baselineLongestGapMs) {
        text += " (baseline " + Format("%.1f", *baselineLongestGapMs) + " ms)";
    }
    // Bytes to MiB: 1048576 is 1024 * 1024.
    if (peakRssBytes) {
        text += ", peak RSS " + Format("%.1f", *peakRssBytes / 1048576.0) + " MiB";
    }
    for (const auto& [name, value] : extra) {
        text += ", " + name + " " + Format("%.4g", value);
    }
    if (!target.empty()) {
        text += " [" + target + ": " + (met ? (*met ? "met" : "MISSED") : "-") + "]";
    }
    return text;
}

} // namespace korvex::bench
