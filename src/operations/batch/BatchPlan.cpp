/*
 * Turns a list of block numbers into a sorted list of files to write, after checking that the
 * folder exists. Each name is made safe, then claimed in names_, which stays with the plan so that
 * later renames avoid those names too. Paths are joined to the folder only on request.
 */
#include "operations/batch/BatchPlan.h"

#include "operations/extract/SafeFileName.h"

#include <algorithm>
#include <filesystem>

namespace korvex {

namespace fs = std::filesystem;

bool BatchPlan::Make(const BlockTables& tables, const std::vector<int32_t>& blockNumbers,
                     const std::string& folder, BatchPlan& plan, std::string& error) {
    // Cleared before the folder check, so a failed call leaves an empty plan.
    plan = BatchPlan{};
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error = "The folder \"" + folder + "\" does not exist.";
        return false;
    }
    plan.folder_ = folder;

    // Sorting first brings repeats together for std::unique: 7, 2, 7 becomes 2, 7.
    std::vector<int32_t> blocks = blockNumbers;
    std::sort(blocks.begin(), blocks.end());
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
    plan.items_.reserve(blocks.size());
    for (const int32_t block : blocks) {
        // A block that is not in the tables is still planned: its
        // extraction fails on its own and the others go on.
        BatchItem item;
        item.BlockNumber = block;
        if (tables.HasBlock(block)) {
            item.CutName = std::string(tables.NameOf(block));
            item.Size = tables.RangeOf(block).Size;
        }
        // Claimed in block order, so the same blocks claim their names in the same sequence
        // whatever the caller's order.
        item.FileName = plan.names_.Claim(SafeFileName::Make(item.CutName, block));
        plan.items_.push_back(std::move(item));
    }
    return true;
}

bool BatchPlan::MakeAll(const BlockTables& tables, const std::string& folder, BatchPlan& plan,
                        std::string& error) {
    const auto count = tables.Count();
    std::vector<int32_t> blocks(static_cast<std::size_t>(count));
    // Block numbers start at 1, vector indexes at 0.
    for (int32_t block = 1; block <= count; ++block) {
        blocks[static_cast<std::size_t>(block) - 1] = block;
    }
    return Make(tables, blocks, folder, plan, error);
}

std::string BatchPlan::PathOf(const std::string& fileName) const {
    return (fs::path(folder_) / fileName).string();
}

int BatchPlan::CountExisting() const {
    return static_cast<int>(std::count_if(items_.begin(), items_.end(), [this](const auto& item) {
        return Exists(PathOf(item.FileName));
    }));
}

bool BatchPlan::Exists(const std::string& path) {
    std::error_code ec;
    // symlink_status doesn't follow links, so a dangling link counts as existing; a failed query
    // counts as absent.
    return fs::exists(fs::symlink_status(path, ec));
}

} // namespace korvex
