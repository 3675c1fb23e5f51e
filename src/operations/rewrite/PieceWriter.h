#pragma once

#include "io/Progress.h"
#include "operations/OperationOutcome.h"
#include "operations/rewrite/ArchivePiece.h"
#include "operations/rewrite/WriteLog.h"

#include "io/PosixFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvex {

// Writes pieces one after the other to an output file, from its current
// position (expected at 0), with the patches laid over the bytes they cover.
//
// Every piece is one range copy (see RangeCopy): runs of a file of at least
// KernelMinimum bytes that no patch touches are copied by the kernel
// wherever they lie within a page, since what the kernel moves needs no
// reading back (see RewriteCheck); everything else goes through one buffer
// of BufferSize bytes, so memory use does not depend on the archive's size.
// The log receives every stretch written, the kernel's and the program's
// own with the hash of its bytes (see WrittenStretch). A file run that ends
// early is a failure (the file changed).
class PieceWriter {
public:
    static constexpr int64_t BufferSize = 1 << 20;
    // Kernel copies go in steps of this size, for the progress and the stop.
    static constexpr int64_t KernelStep = 64 << 20;
    // Shorter runs, and the bytes around a patch, are read and written.
    static constexpr int64_t KernelMinimum = 64 << 10;

    // patches sorted by position and not overlapping. progress is told the
    // bytes written after every step; its stop gives Cancelled. A failure
    // is of the kind Output, its description the reason alone (the caller
    // names the file).
    static OperationOutcome Write(const std::vector<ArchivePiece>& pieces,
                                  const std::vector<FieldPatch>& patches, PosixFile& output,
                                  Progress& progress, WriteLog& log);
};

} // namespace korvex
