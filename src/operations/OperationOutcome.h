#pragma once

#include "io/FileError.h"

#include <cstdint>
#include <string>
#include <utility>

namespace korvex {

// What one operation (a load, an extraction, a view) came to, as a value:
// its callers decide by Status, Kind and Error, never by the text of a log
// entry. Description is the sentence the log shows for a failure.
struct OperationOutcome {
    enum class Status {
        Done,
        Cancelled, // stopped by the user's cancel
        Failed,
    };
    enum class Kind {
        None,
        Archive,      // the archive cannot be opened, or read, or is damaged
        Block,        // no such block, or its range lies outside the archive
        SameFile,     // the output is the archive itself
        OutputExists, // the output's name is taken and was to stay (Error is EEXIST)
        Output,       // the output cannot be created, written or finished (Error: errno)
        Buffer,       // the buffer size cannot hold a piece
        Memory,       // not enough memory
        Other,        // anything else that was thrown
    };

    Status State = Status::Done;
    Kind Failure = Kind::None;
    int Error = 0; // errno's value where a system call failed
    std::string Description;
    // The block Description is about, when it does not name it itself: the
    // log shows "Block 7: " before it; a caller that names the block in its
    // own words (the batch) uses Description alone.
    int32_t Block = 0;

    // The sentence for the log.
    std::string Sentence() const {
        return Block != 0 ? "Block " + std::to_string(Block) + ": " + Description : Description;
    }

    bool IsDone() const { return State == Status::Done; }
    bool IsCancelled() const { return State == Status::Cancelled; }
    bool IsFailed() const { return State == Status::Failed; }

    static OperationOutcome Done() { return {}; }
    static OperationOutcome Cancelled() { return {Status::Cancelled, Kind::None, 0, {}, 0}; }
    static OperationOutcome Failed(Kind kind, std::string description, int error = 0) {
        return {Status::Failed, kind, error, std::move(description), 0};
    }
    static OperationOutcome Failed(Kind kind, const FileError& error) {
        return Failed(kind, error.Text, error.Code);
    }
};

} // namespace korvex
