#pragma once

#include <string>

// The batch case: korvex-cli extract --all of an archive of many small
// blocks, run as a program, against the batch's own ExtractBlock calls for
// the same blocks and names, made straight in a child process with a screen
// that shows nothing.
class BatchBench {
public:
    // Prints the figures and one JSON line with "case":"batch"; self is the
    // benchmark program, folder a scratch folder. False when a step failed.
    static bool Run(const std::string& self, const std::string& folder, bool quick);

    // The baseline child: loads archive, plans every block into output and
    // times only the ExtractBlock calls. Prints "RESULT seconds=...".
    static int Baseline(const std::string& archive, const std::string& output);
};
