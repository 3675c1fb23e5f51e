#pragma once

#include "operations/batch/BatchPlan.h"
#include "operations/batch/OverwriteMode.h"

#include "io/output/OutputFolder.h"

#include <cstdint>
#include <string>

namespace korvex {

// Whether the files of a batch fit on the output folder's file system,
// checked before anything is written: an archive whose entries share one
// block can ask for far more bytes than it holds.
class BatchRoom {
public:
    // The bytes the plan's files take on a file system of blocks of
    // blockSize bytes, each file rounded up to whole blocks. With Never the
    // files whose names exist already are left out (they are skipped).
    static uint64_t Needed(const BatchPlan& plan, OverwriteMode mode, const OutputFolder& folder,
                           uint64_t blockSize);

    // True when the files fit into what is free; otherwise false with the
    // message naming both figures. A free space that cannot be found out
    // passes (the writes report what goes wrong).
    static bool Check(const BatchPlan& plan, OverwriteMode mode, std::string& error);
};

} // namespace korvex
