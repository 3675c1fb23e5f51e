#include "format/BlockLocator.h"

namespace korvex {

std::string BlockLocator::Failure(int32_t blockNumber, const std::string& description) {
    return "Block " + std::to_string(blockNumber) + ": " + description;
}

bool BlockLocator::Locate(const BlockTables& tables, int32_t blockNumber, BlockRange& range,
                          std::string& error) {
    if (!tables.HasBlock(blockNumber)) {
        error = "There is no block " + std::to_string(blockNumber) + " in the loaded directory.";
        return false;
    }
    range = tables.RangeOf(blockNumber);
    return true;
}

bool BlockLocator::CheckInside(const BlockRange& range, int64_t archiveSize, std::string& error) {
    if (range.Size > 0 && (range.Start < 0 || range.End > archiveSize)) {
        error = "Its data from offset " + std::to_string(range.Start) + " to " +
                std::to_string(range.End) + " lies outside the archive, which is " +
                std::to_string(archiveSize) + " bytes long.";
        return false;
    }
    return true;
}

bool BlockLocator::CheckInside(int32_t blockNumber, const BlockRange& range, int64_t archiveSize,
                               std::string& error) {
    if (!CheckInside(range, archiveSize, error)) {
        error = Failure(blockNumber, error);
        return false;
    }
    return true;
}

} // namespace korvex
