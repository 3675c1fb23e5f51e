#pragma once

#include "operations/batch/BatchItem.h"
#include "operations/batch/BatchOutcome.h"

#include <string>

namespace korvex {

// What a batch extraction tells its program besides its progress: each block
// as it starts and as it ends.
class BatchWatcher {
public:
    virtual ~BatchWatcher() = default;
    virtual void BlockStarted(const BatchItem& /*item*/) {}
    // description is empty for an extracted block, the reason for a skipped
    // one and the extraction's own description of a failure.
    virtual void BlockFinished(const BatchItem& /*item*/, BatchOutcome /*outcome*/,
                               const std::string& /*description*/) {}
};

} // namespace korvex
