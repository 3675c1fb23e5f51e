#pragma once

namespace korvex {

// How one block of a batch ended.
enum class BatchOutcome {
    Extracted, // its file holds the block's bytes
    Skipped,   // a file of its name existed and was left alone
    Failed,    // its extraction failed; the batch went on
    Aborted,   // the user cancelled during its extraction; the batch stopped
};

} // namespace korvex
