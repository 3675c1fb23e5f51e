#pragma once

#include "format/BlockTables.h"
#include "operations/OperationOutcome.h"

#include <cstdint>
#include <string>

namespace korvex::cli {

// An archive's directory, read by the same load the program's window runs.
class LoadedArchive {
public:
    // Loads the directory of the archive at path. Returns false with the
    // load's own description when it failed or was interrupted; the rows
    // read before stay in Tables() and Rows().
    bool Load(const std::string& path, std::string& error);

    const BlockTables& Tables() const { return tables_; }
    // What the last Load came to.
    const OperationOutcome& Outcome() const { return outcome_; }
    // The blocks listed, numbered 1 to Rows().
    int32_t Rows() const { return rows_; }

private:
    BlockTables tables_;
    int32_t rows_ = 0;
    OperationOutcome outcome_;
};

} // namespace korvex::cli
