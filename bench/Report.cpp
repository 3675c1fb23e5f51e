/*
 * Collects the rows of a benchmark run and prints them twice in text mode: each measured row at
 * once, then a Markdown table of them all. BeginCase has to come before a case's rows and
 * failures, since it sets the name and the row count that Failed and EndCase rely on. Rows made by
 * those two go into the table only, so JSON output holds measured rows alone.
 */
#include "Report.h"

#include <cstdio>

namespace korvex::bench {

namespace {

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// "1.234 (1.200-1.300)" in milliseconds below a second, else in seconds.
std::string Spread(const Samples& samples) {
    if (samples.Empty()) {
        return "-";
    }
    // The maximum picks one unit for all three figures: 0.9 to 1.2 stays in seconds, while 0.15 to
    // 0.25 prints as 150–250 ms.
    const bool small = samples.Max() < 1.0;
    const double scale = small ? 1000.0 : 1.0;
    const char* unit = small ? " ms" : " s";
    return Format("%.4g", samples.Median() * scale) + unit + " (" +
           Format("%.4g", samples.Min() * scale) + "–" + Format("%.4g", samples.Max() * scale) +
           ")";
}

} // namespace

void Report::Add(const ReportRow& row) {
    rows_.push_back(row);
    std::printf("%s\n", options_.json ? row.Json().c_str() : row.Text().c_str());
    // Flushed so that a row shows at once even when the output is a pipe or file.
    std::fflush(stdout);
}

void Report::BeginCase(const std::string& name) {
    case_ = name;
    caseStart_ = rows_.size();
}

void Report::EndCase() {
    // A failure adds a row too, so an equal count means the case left nothing at all.
    if (rows_.size() == caseStart_) {
        ReportRow row;
        row.kase = case_;
        row.target = "no figures: the case measured nothing here";
        rows_.push_back(row);
    }
}

void Report::Failed(const std::string& what) {
    // Stays set for the rest of the run, and the driver then exits with 1.
    failed_ = true;
    std::fprintf(stderr, "FAILED: %s\n", what.c_str());
    ReportRow row;
    row.kase = case_;
    row.target = "FAILED: " + what;
    row.met = false;
    rows_.push_back(row);
}

void Report::Summary() const {
    if (options_.json || rows_.empty()) {
        return;
    }
    std::printf(
        "\n| case | size | piece | Korvex median (min–max) | baseline | baseline median "
        "(min–max) | ratio | bytes/block | longest gap (p99) | peak RSS | other | target | met "
        "|\n");
    std::printf("|---|---:|---:|---:|---|---:|---:|---:|---:|---:|---|---|---|\n");
    for (const ReportRow& row : rows_) {
        std::string other;
        for (const auto& [name, value] : row.extra) {
            other += (other.empty() ? "" : "; ") + name + " " + Format("%.4g", value);
        }
        const auto ratio = row.Ratio();
        // The temporary strings behind these pointers live until the whole printf call ends.
        std::printf(
            "| %s | %lld | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n",
            row.kase.c_str(), static_cast<long long>(row.size),
            row.piece ? std::to_string(*row.piece).c_str() : "", Spread(row.korvex).c_str(),
            row.baselineName.c_str(), Spread(row.baseline).c_str(),
            ratio ? Format("%.3f", *ratio).c_str() : "",
            row.bytesPerBlock ? Format("%.1f", *row.bytesPerBlock).c_str() : "",
            row.longestGapMs ? (Format("%.1f", *row.longestGapMs) + " ms" +
                                (row.gapP99Ms ? " (" + Format("%.1f", *row.gapP99Ms) + ")" : ""))
                                   .c_str()
                             : "",
            row.peakRssBytes ? (Format("%.0f", *row.peakRssBytes / 1048576.0) + " MiB").c_str()
                             : "",
            other.c_str(), row.target.c_str(), row.met ? (*row.met ? "yes" : "**no**") : "");
    }
    std::fflush(stdout);
}

} // namespace korvex::bench
