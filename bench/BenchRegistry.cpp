/*
 * Keeps the registered cases and child modes in two containers that registration fills and the
 * driver and its children read.
 */
#include "BenchRegistry.h"

#include <algorithm>
#include <map>

namespace korvex::bench {

namespace {

// A static inside a function is built on first use, so registrations at namespace scope work
// whatever order the source files are initialised in.
std::vector<BenchRegistry::Case>& CaseList() {
    static std::vector<BenchRegistry::Case> cases;
    return cases;
}

std::map<std::string, BenchRegistry::Child>& ChildMap() {
    static std::map<std::string, BenchRegistry::Child> children;
    return children;
}

} // namespace

void BenchRegistry::AddCase(Case entry) {
    CaseList().push_back(std::move(entry));
}

void BenchRegistry::AddChild(const std::string& mode, Child child) {
    ChildMap()[mode] = std::move(child);
}

std::vector<BenchRegistry::Case> BenchRegistry::Cases() {
    // Sorts a copy; cases of equal order stay in registration order.
    std::vector<Case> cases = CaseList();
    std::stable_sort(cases.begin(), cases.end(),
                     [](const Case& a, const Case& b) { return a.order < b.order; });
    return cases;
}

const BenchRegistry::Child* BenchRegistry::FindChild(const std::string& mode) {
    const auto found = ChildMap().find(mode);
    return found == ChildMap().end() ? nullptr : &found->second;
}

} // namespace korvex::bench
