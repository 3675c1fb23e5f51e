#include "viewing/ViewBlockText.h"

#include "format/ArchiveFile.h"
#include "format/BlockLocator.h"
#include "operations/Guarded.h"

namespace korvex {

namespace {

using Kind = OperationOutcome::Kind;

OperationOutcome ReadBlock(int32_t blockNumber, const BlockTables& tables, std::string& bytes) {
    std::string error;
    BlockRange range;
    if (!BlockLocator::Locate(tables, blockNumber, range, error)) {
        return OperationOutcome::Failed(Kind::Block, error);
    }
    OperationOutcome damaged = OperationOutcome::Failed(Kind::Block, {});
    damaged.Block = blockNumber;
    if (range.Size < 0) {
        damaged.Description =
            "Its data size is negative (" + std::to_string(range.Size) + " bytes).";
        return damaged;
    }

    ArchiveFile archive;
    if (!archive.Open(tables.ArchivePath, error)) {
        return OperationOutcome::Failed(Kind::Archive, error);
    }
    if (!BlockLocator::CheckInside(range, archive.Size(), damaged.Description)) {
        return damaged;
    }
    std::string data;
    data.resize(static_cast<std::size_t>(range.Size));
    if (range.Size > 0 &&
        !archive.ReadBytes(range.Start, range.Size, reinterpret_cast<unsigned char*>(data.data()),
                           error)) {
        return OperationOutcome::Failed(Kind::Archive, error);
    }
    archive.Close();
    bytes = std::move(data);
    return OperationOutcome::Done();
}

} // namespace

OperationOutcome ViewBlockText(int32_t blockNumber, const BlockTables& tables, std::string& bytes) {
    return GuardOutcome([&] { return ReadBlock(blockNumber, tables, bytes); });
}

} // namespace korvex
