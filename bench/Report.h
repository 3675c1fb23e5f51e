#pragma once

#include "BenchOptions.h"
#include "ReportRow.h"

#include <vector>

namespace korvex::bench {

// Prints each row as it is measured (a text line, or a JSON object in --json
// mode) and, in text mode, Markdown tables of all rows at the end.
class Report {
public:
    explicit Report(const BenchOptions& options) : options_(options) {}

    void Add(const ReportRow& row);
    // A run that could not be measured.
    void Failed(const std::string& what);
    void Summary() const;
    bool AnyFailed() const { return failed_; }

private:
    const BenchOptions& options_;
    std::vector<ReportRow> rows_;
    bool failed_ = false;
};

} // namespace korvex::bench
