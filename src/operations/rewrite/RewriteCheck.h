#pragma once

#include "io/Progress.h"
#include "operations/OperationOutcome.h"
#include "operations/rewrite/RewritePlan.h"
#include "operations/rewrite/WriteLog.h"

#include <string>
#include <vector>

namespace korvex {

// Reads a newly written archive back with the directory load and holds it to
// its plan and to the log of its writing: the same block count, the expected
// names, every entry's L, every header's n, the moved offsets, and every
// block's data taken from its planned source.
//
// What is read for that: the directory and the block headers (the load),
// and every byte the program wrote itself, hashed and held to the hash of
// the bytes it read from the source (the patched positions left out; the
// load holds the offsets they moved to the plan). The stretches the kernel
// copied (copy_file_range) are not read again: the kernel moved exactly the
// source's bytes it reported, so the check holds only where they came from
// (the planned file, from the planned offset) to each block's data. A file
// that is a source all along must be unchanged since the plan (see
// RewriteRun), so a change to it while it was copied fails the rewrite too.
class RewriteCheck {
public:
    static constexpr int64_t PieceSize = 1 << 20;

    // The bytes Compare reads from the new archive beyond the load: those
    // the program wrote itself.
    static int64_t OwnBytes(const WriteLog& log);

    // names: the cut names expected, in directory order. progress counts the
    // bytes compared from base on, of total; its stop gives Cancelled. A
    // difference or a failure to read is of the kind Archive, its
    // description the sentence to show.
    static OperationOutcome Compare(const std::string& path, const RewritePlan& plan,
                                    const WriteLog& log, const std::vector<std::string>& names,
                                    Progress& progress, int64_t base, int64_t total);
};

} // namespace korvex
