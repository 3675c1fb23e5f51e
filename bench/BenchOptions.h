#pragma once

#include <set>
#include <string>

namespace korvex::bench {

// What the command line asked of a benchmark run.
struct BenchOptions {
    // Smaller archives and blocks, for a run of a minute or two.
    bool quick = false;
    // One JSON object per line and case instead of the text report.
    bool json = false;
    // The child runs keep Qt's GLib event dispatcher instead of the program's
    // own choice, to compare the two.
    bool glib = false;
    // Alternating runs per case and side, at least 5.
    int runs = 5;
    // This program, started again for every measured run.
    std::string self;
    // Where the cases write their archives, removed at the end.
    std::string folder;
    // The cases to run; all when empty.
    std::set<std::string> only;

    bool Wants(const std::string& name) const { return only.empty() || only.count(name) > 0; }
};

} // namespace korvex::bench
