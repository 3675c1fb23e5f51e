#pragma once

#include "io/Progress.h"
#include "operations/OperationOutcome.h"
#include "operations/rewrite/RewritePlan.h"

#include <string>
#include <vector>

namespace korvex {

// Reads a newly written archive back with the directory load and holds it to
// its plan: the same block count, the expected names, every entry's L, every
// header's n, the moved offsets, and every block's data byte for byte equal
// to its source (the old archive's bytes for the blocks kept, the new
// content for the replaced ones).
class RewriteCheck {
public:
    static constexpr int64_t PieceSize = 1 << 20;

    // The bytes Compare reads from the new archive.
    static int64_t DataBytes(const RewritePlan& plan);

    // names: the cut names expected, in directory order. progress counts the
    // data bytes compared from base on, of total; its stop gives Cancelled.
    // A difference or a failure to read is of the kind Archive, its
    // description the sentence to show.
    static OperationOutcome Compare(const std::string& path, const RewritePlan& plan,
                                    const std::vector<std::string>& names, Progress& progress,
                                    int64_t base, int64_t total);
};

} // namespace korvex
