#pragma once

#include "format/BlockTables.h"
#include "io/Progress.h"
#include "operations/OperationOutcome.h"
#include "operations/extract/ExtractTarget.h"

#include "io/output/SafeOutputFile.h"

#include <cstdint>
#include <string>
#include <utility>

namespace korvex {

// An extraction in two steps: Write copies the block's bytes into a file
// that has no name yet (see SafeOutputFile), Finish gives it its name or
// abandons it. ExtractBlock is the two at once; a batch of several writers
// names each file only once every block before it has been let through,
// while its writer goes on with the next block.
class PendingExtraction {
public:
    explicit PendingExtraction(ExtractTarget target) : target_(std::move(target)) {}
    PendingExtraction(const PendingExtraction&) = delete;
    PendingExtraction& operator=(const PendingExtraction&) = delete;

    // Checks the block and copies its bytes, as ExtractBlock does. True when
    // the file is complete and waits for Finish; false when the extraction
    // has its outcome already (Outcome(): a failure, or Cancelled when the
    // progress said stop), nothing left behind.
    bool Write(int32_t blockNumber, const BlockTables& tables, int32_t bufferSize,
               Progress& progress);
    const OperationOutcome& Outcome() const { return outcome_; }
    // After a Write that returned true: name the file (its target's name, or
    // the next ones the target offers while names are taken), or with
    // name false abandon it, which ends the extraction as cancelled.
    OperationOutcome Finish(bool name);

    // The target; its Name is the name written once the extraction is done.
    const ExtractTarget& Target() const { return target_; }

    // "Cannot <verb> the output file "<path>": <reason>.", of the kind
    // OutputExists when the name was taken.
    static OperationOutcome OutputFailure(const std::string& verb, const std::string& path,
                                          const FileError& error);

private:
    OperationOutcome Copy(int32_t blockNumber, const BlockTables& tables, int32_t bufferSize,
                          Progress& progress);
    OperationOutcome Name();

    ExtractTarget target_;
    SafeOutputFile output_;
    OperationOutcome outcome_;
};

} // namespace korvex
