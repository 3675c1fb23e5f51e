/*
 * Loads one block's whole data into a string, giving up at the first step that fails. The block is
 * located in the tables and its size checked before the archive is opened; then the reader is
 * attached to the open file and fills a buffer in one call.
 */
#include "viewing/ViewBlockText.h"

#include "format/ArchiveFile.h"
#include "format/BlockReader.h"
#include "operations/Guarded.h"

namespace korvex {

namespace {

using Kind = OperationOutcome::Kind;

OperationOutcome ReadBlock(int32_t blockNumber, const BlockTables& tables, std::string& bytes) {
    FileError error;
    BlockReader reader;
    if (!reader.Locate(tables, blockNumber, error)) {
        return OperationOutcome::Failed(Kind::Block, error);
    }
    // A damaged block's description does not name it: the log puts the
    // block's number before it.
    const auto damaged = [&] {
        OperationOutcome outcome = OperationOutcome::Failed(Kind::Block, error.Text);
        outcome.Block = blockNumber;
        return outcome;
    };
    if (!reader.CheckSize(error)) {
        return damaged();
    }

    ArchiveFile archive;
    // Failures to open or read the file carry Kind::Archive, while those of locating, sizing or
    // attaching the block carry Kind::Block.
    if (!archive.Open(tables.ArchivePath, error)) {
        return OperationOutcome::Failed(Kind::Archive, error);
    }
    if (!reader.Attach(archive, error)) {
        return damaged();
    }
    std::string data;
    data.resize(static_cast<std::size_t>(reader.Size()));
    std::size_t got = 0;
    if (!reader.ReadAt(0, reinterpret_cast<unsigned char*>(data.data()), data.size(), got, error)) {
        return OperationOutcome::Failed(Kind::Archive, error);
    }
    archive.Close();
    // Handed over only now, so an early return or a throwing resize leaves the caller's string
    // untouched.
    bytes = std::move(data);
    return OperationOutcome::Done();
}

} // namespace

OperationOutcome ViewBlockText(int32_t blockNumber, const BlockTables& tables, std::string& bytes) {
    return GuardOutcome([&] { return ReadBlock(blockNumber, tables, bytes); });
}

} // namespace korvex
