#pragma once

#include "BenchOptions.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvex::bench {

// The figures a child run reports, one "RESULT name=value ..." line on its
// standard output.
using Values = std::map<std::string, double>;

// Runs of other processes: this program in a child mode, or a plain command.
class ChildRun {
public:
    // Starts this program as "<self> --child [--glib] mode arguments..." on
    // the offscreen platform and waits for it. Returns its RESULT values, with
    // "started_at" (the steady clock, in seconds, just before the start)
    // added; nothing when it failed.
    static std::optional<Values> Child(const BenchOptions& options, const std::string& mode,
                                       const std::vector<std::string>& arguments);

    // Runs a command and returns the seconds it took; nothing when it failed.
    // Its standard output is dropped when quiet, and goes to the error
    // stream otherwise, so that the driver's own output stays its report.
    static std::optional<double> Command(const std::vector<std::string>& command,
                                         bool quiet = false);

    // A command's time and its peak resident size (from wait4).
    struct Measured {
        double seconds = 0.0;
        double peakRssBytes = 0.0;
    };
    // Runs a command with its standard output going to the file at
    // standardOutput (created or emptied; "/dev/null" to drop it). The
    // command is started by a fresh process of this program (MeasureMain),
    // not by the driver: a child's peak resident size counts the pages of
    // the process it was forked from, and the driver's are many.
    static std::optional<Measured> Measure(const BenchOptions& options,
                                           const std::vector<std::string>& command,
                                           const std::string& standardOutput);
    // "<self> --measure OUTPUT command...": runs the command and prints its
    // seconds and peak resident size as a RESULT line.
    static int MeasureMain(int argc, char* argv[]);

    // Prints the RESULT line of a child.
    static void Report(const Values& values);

    // The steady clock in seconds, the same in every process of the machine.
    static double Now();

    // Removes the runtime folder the children shared.
    static void Cleanup();
};

} // namespace korvex::bench
