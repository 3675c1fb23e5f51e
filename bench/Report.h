#pragma once

#include "BenchOptions.h"
#include "ReportRow.h"

#include <string>
#include <vector>

namespace korvex::bench {

// Prints each row as it is measured (a text line, or a JSON object in --json
// mode) and, in text mode, Markdown tables of all rows at the end.
class Report {
public:
    explicit Report(const BenchOptions& options) : options_(options) {}

    // The case whose rows and failures come next.
    void BeginCase(const std::string& name);
    // The case has ended: one that added no row and no failure gets a row
    // that says so, so that the table of a full run lists every case.
    void EndCase();
    void Add(const ReportRow& row);
    // A run that could not be measured: told on the error stream at once,
    // and a row of the table (met: no) at the end.
    void Failed(const std::string& what);
    void Summary() const;
    bool AnyFailed() const { return failed_; }

private:
    const BenchOptions& options_;
    std::vector<ReportRow> rows_;
    std::string case_;
    std::size_t caseStart_ = 0;
    bool failed_ = false;
};

} // namespace korvex::bench
