#pragma once

#include "io/Progress.h"
#include "operations/OperationOutcome.h"
#include "operations/rewrite/RewritePlan.h"

#include <string>
#include <vector>

namespace korvex {

// Writes the archive a rewrite plan describes to a new file at target:
// through a temporary file in target's folder, read back and held to the
// plan (RewriteCheck), and only then given target's name. Any failure or a
// stop leaves no file behind and an existing target as it was.
class RewriteRun {
public:
    // names: the cut names the new archive must list, in directory order.
    // overwrite: an existing target may be replaced. sources: the paths the
    // new archive is made from; target may not be one of them, by any name.
    // Done once written and named; Cancelled by progress's stop; Failed with
    // the sentence of what went wrong (Kind Output).
    static OperationOutcome Run(const RewritePlan& plan, const std::vector<std::string>& names,
                                const std::string& target, bool overwrite,
                                const std::vector<std::string>& sources, Progress& progress);

    // The refusals of the target that come before any work: one of the
    // sources by another name, an existing entry without overwrite, a folder.
    static bool CheckTarget(const std::string& target, bool overwrite,
                            const std::vector<std::string>& sources, std::string& error);
};

} // namespace korvex
