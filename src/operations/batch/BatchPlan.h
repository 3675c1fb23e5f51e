#pragma once

#include "format/BlockTables.h"
#include "operations/batch/BatchItem.h"
#include "operations/batch/UniqueNames.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvex {

// The blocks of a batch extraction, in block order, each with its file name
// in the output folder.
class BatchPlan {
public:
    // Plans the listed blocks (every block once, in block order, whatever
    // the order or repetitions of blockNumbers) into folder. Fails only when
    // folder is not an existing folder; a block that is not in the tables is
    // planned all the same and fails when extracted.
    static bool Make(const BlockTables& tables, const std::vector<int32_t>& blockNumbers,
                     const std::string& folder, BatchPlan& plan, std::string& error);
    // Every block of the tables: every row the load listed.
    static bool MakeAll(const BlockTables& tables, const std::string& folder, BatchPlan& plan,
                        std::string& error);

    const std::string& Folder() const { return folder_; }
    std::vector<BatchItem>& Items() { return items_; }
    const std::vector<BatchItem>& Items() const { return items_; }
    // The names handed out so far; a renamed file claims its name here.
    UniqueNames& Names() { return names_; }

    // The full path of a file name in the folder.
    std::string PathOf(const std::string& fileName) const;
    // How many planned files exist already (any kind of directory entry).
    int CountExisting() const;

    // True when something (file, folder, link) exists at path.
    static bool Exists(const std::string& path);

private:
    std::string folder_;
    std::vector<BatchItem> items_;
    UniqueNames names_;
};

} // namespace korvex
