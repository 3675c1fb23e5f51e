#pragma once

#include "operations/batch/BatchFailure.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvex {

// The outcome of a batch extraction.
struct BatchSummary {
    // How many failures keep their description.
    static constexpr std::size_t KeptFailures = 5;

    int Planned = 0;
    int Extracted = 0;
    int Skipped = 0;
    int Failed = 0;
    bool Aborted = false; // cancelled by the user; the blocks after it were not tried
    int64_t BytesWritten = 0;
    std::vector<BatchFailure> Failures; // the first KeptFailures, in block order

    bool Succeeded() const { return Failed == 0 && !Aborted; }

    // "Blocks extracted to FOLDER: 12 of 15; skipped: 3; failed: 0."
    std::string CountsLine(const std::string& folder) const;
    // "Block 7 (MUSIC.AUD): description"
    static std::string FailureLine(const BatchFailure& failure);

    // The batch's one log entry: under "--- Done ---------------" when every
    // block was extracted or skipped, otherwise under
    // "--- Error --------------" with the abort, the counts, the first
    // failures and, when a block failed, the buffer size, as an
    // extraction's error entry ends.
    std::string Entry(const std::string& folder, int32_t bufferSize) const;
};

} // namespace korvex
