#pragma once

#include "BenchOptions.h"
#include "Report.h"

#include <functional>
#include <string>
#include <vector>

namespace korvex::bench {

// The cases of the benchmark and the child modes they start.
//
// A case is a file of its own under bench/cases/ (every .cpp there is built
// in) that registers, at namespace scope:
//
//   const CaseRegistration batch("batch", 50, [](const BenchOptions& o, Report& r) {...});
//   const ChildRegistration child("batch-korvex", [](const std::vector<std::string>& a) {...});
//
// The case's function runs in the driver: it makes its inputs under
// options.folder, starts child runs with ChildRun::Child, alternating Korvex
// and the baseline for options.runs rounds, and adds one ReportRow per size.
// A child function runs in a fresh process whose QApplication exists already;
// it measures one run and prints its figures with ChildRun::Report, returning
// 0, or non-zero when the run went wrong.
class BenchRegistry {
public:
    using Drive = std::function<void(const BenchOptions&, Report&)>;
    using Child = std::function<int(const std::vector<std::string>& arguments)>;

    struct Case {
        std::string name;
        // Cases run in this order.
        int order;
        Drive drive;
    };

    static void AddCase(Case entry);
    static void AddChild(const std::string& mode, Child child);
    // The cases sorted by order.
    static std::vector<Case> Cases();
    // The child of that mode, or nullptr.
    static const Child* FindChild(const std::string& mode);
};

struct CaseRegistration {
    CaseRegistration(std::string name, int order, BenchRegistry::Drive drive) {
        BenchRegistry::AddCase({std::move(name), order, std::move(drive)});
    }
};

struct ChildRegistration {
    ChildRegistration(const std::string& mode, BenchRegistry::Child child) {
        BenchRegistry::AddChild(mode, std::move(child));
    }
};

} // namespace korvex::bench
