#include "ViewBlockText.h"

#include "ArchiveFile.h"
#include "BlockLocator.h"
#include "LogText.h"

#include <exception>
#include <new>

namespace korvex {

namespace {

bool ReadBlock(int32_t blockNumber, const BlockTables& tables, std::string& bytes,
               std::string& error) {
    BlockRange range;
    if (!BlockLocator::Locate(tables, blockNumber, range, error)) {
        return false;
    }
    if (range.Size < 0) {
        error = BlockLocator::Failure(blockNumber, "Its data size is negative (" +
                                                       std::to_string(range.Size) + " bytes).");
        return false;
    }

    ArchiveFile archive;
    if (!archive.Open(tables.ArchivePath)) {
        error = archive.ErrorString();
        return false;
    }
    if (!BlockLocator::CheckInside(blockNumber, range, archive.Size(), error)) {
        return false;
    }
    std::string data;
    data.resize(static_cast<std::size_t>(range.Size));
    if (range.Size > 0 && !archive.ReadBytes(range.Start, range.Size,
                                             reinterpret_cast<unsigned char*>(data.data()))) {
        error = archive.ErrorString();
        return false;
    }
    archive.Close();
    bytes = std::move(data);
    return true;
}

} // namespace

bool ViewBlockText(int32_t blockNumber, const BlockTables& tables, ArchiveScreen& screen,
                   std::string& bytes) {
    std::string error;
    try {
        if (ReadBlock(blockNumber, tables, bytes, error)) {
            return true;
        }
    } catch (const std::bad_alloc&) {
        error = "There is not enough memory to read block " + std::to_string(blockNumber) + ".";
    } catch (const std::exception& failure) {
        error = failure.what();
    } catch (...) {
        error = "An unknown failure occurred.";
    }
    std::string entry;
    entry.append(LogText::ErrorHeading).append(LogText::NewLine).append(error);
    screen.AddLog(entry);
    return false;
}

} // namespace korvex
