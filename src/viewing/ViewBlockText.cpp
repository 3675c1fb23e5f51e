#include "viewing/ViewBlockText.h"

#include "format/ArchiveFile.h"
#include "format/BlockReader.h"
#include "operations/Guarded.h"

namespace korvex {

namespace {

using Kind = OperationOutcome::Kind;

OperationOutcome ReadBlock(int32_t blockNumber, const BlockTables& tables, std::string& bytes) {
    std::string error;
    BlockReader reader;
    if (!reader.Locate(tables, blockNumber, error)) {
        return OperationOutcome::Failed(Kind::Block, error);
    }
    OperationOutcome damaged = OperationOutcome::Failed(Kind::Block, {});
    damaged.Block = blockNumber;
    if (!reader.CheckSize(damaged.Description)) {
        return damaged;
    }

    ArchiveFile archive;
    if (!archive.Open(tables.ArchivePath, error)) {
        return OperationOutcome::Failed(Kind::Archive, error);
    }
    if (!reader.Attach(archive, damaged.Description)) {
        return damaged;
    }
    std::string data;
    data.resize(static_cast<std::size_t>(reader.Size()));
    std::size_t got = 0;
    if (!reader.ReadAt(0, reinterpret_cast<unsigned char*>(data.data()), data.size(), got, error)) {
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
