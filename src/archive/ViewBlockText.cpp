/*
 * Reads a block's whole data into memory and logs a failure. ReadBlock checks the range first
 * against the tables and then against the size of the opened archive, and only then allocates;
 * ViewBlockText turns its errors and exceptions into one log entry.
 */
#include "ViewBlockText.h"

#include "ArchiveFile.h"
#include "BlockLocator.h"
#include "Guarded.h"
#include "LogEntry.h"

namespace korvex {

namespace {

bool ReadBlock(int32_t blockNumber, const BlockTables& tables, std::string& bytes,
               std::string& error) {
    BlockRange range;
    if (!BlockLocator::Locate(tables, blockNumber, range, error)) {
        return false;
    }
    // Cast to std::size_t for the resize below, a negative size would become a huge one.
    if (range.Size < 0) {
        error = BlockLocator::Failure(blockNumber, "Its data size is negative (" +
                                                       std::to_string(range.Size) + " bytes).");
        return false;
    }

    ArchiveFile archive;
    if (!archive.Open(tables.ArchivePath, error) ||
        !BlockLocator::CheckInside(blockNumber, range, archive.Size(), error)) {
        return false;
    }
    std::string data;
    data.resize(static_cast<std::size_t>(range.Size));
    // An empty block skips the read and succeeds with an empty string.
    if (range.Size > 0 &&
        !archive.ReadBytes(range.Start, range.Size, reinterpret_cast<unsigned char*>(data.data()),
                           error)) {
        return false;
    }
    archive.Close();
    // Handed over only after a full read, so a failure leaves the caller's bytes unchanged.
    bytes = std::move(data);
    return true;
}

} // namespace

bool ViewBlockText(int32_t blockNumber, const BlockTables& tables, LogScreen& screen,
                   std::string& bytes) {
    std::string error;
    if (RunGuarded([&] { return ReadBlock(blockNumber, tables, bytes, error); }, error)) {
        return true;
    }
    screen.AddLog(LogEntry::Error(error));
    return false;
}

} // namespace korvex
