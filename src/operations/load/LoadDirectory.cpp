#include "operations/load/LoadDirectory.h"

#include "format/ArchiveFile.h"
#include "format/BlockReader.h"
#include "operations/Guarded.h"
#include "operations/load/RecordReadAhead.h"
#include "operations/load/RecordWalk.h"

#include <memory>
#include <new>
#include <system_error>

namespace korvex {

namespace {

// The steps of a load from opening the archive to the summary entry.
// Returns false with a description on failure.
bool WalkDirectory(const std::string& archivePath, BlockTables& tables, BlockRows& rows,
                   Progress& progress, const LoadReadAhead& ahead, bool& cancelled,
                   FileError& error) {
    ArchiveFile archive;
    if (!archive.Open(archivePath, error)) {
        return false;
    }
    ArchiveHeader header;
    if (!archive.ReadArchiveHeader(header, error)) {
        return false;
    }
    tables.Header = header;
    const int32_t count = header.BlockCount;
    if (count < 1) {
        error.Set(0, "The archive's header gives a block count of " + std::to_string(count) +
                         "; a directory needs at least 1 block.");
        return false;
    }
    // Nothing is sized from the count, since a damaged header may claim two
    // billion blocks: the tables grow with the blocks actually read.

    RecordWalk walk(archive, count);
    // The reader starts before the progress window shows, to be ahead from
    // the first block on. Where no thread or ring can be had, this thread
    // reads as it does for a small archive.
    std::unique_ptr<RecordReadAhead> reader;
    if (count >= ahead.FromBlocks) {
        try {
            reader = std::make_unique<RecordReadAhead>(walk, count, ahead.Records);
        } catch (const std::system_error&) {
        } catch (const std::bad_alloc&) {
        }
    }

    progress.Begin(count);

    for (int32_t block = 1; block <= count; ++block) {
        DirEntry entry;
        BlockHeader blockHeader;
        if (!(reader ? reader->Next(entry, blockHeader, error)
                     : walk.Next(block, entry, blockHeader, error))) {
            return false;
        }

        if (!tables.Add(entry, blockHeader, error)) {
            error.Text = BlockReader::Failure(block, error.Text);
            return false;
        }

        rows.AddFileItem(block, tables.NameOf(block), tables.RangeOf(block).Size);
        if (!progress.Advance(block, count)) {
            cancelled = true;
            if (reader) {
                reader->Stop();
            }
            break;
        }
    }
    return true;
}

} // namespace

OperationOutcome LoadDirectory(const std::string& archivePath, BlockTables& tables, BlockRows& rows,
                               Progress& progress, const LoadReadAhead& ahead) {
    bool cancelled = false;
    OperationOutcome outcome = GuardOutcome([&] {
        tables.Clear();
        tables.ArchivePath = archivePath;
        FileError error;
        if (!WalkDirectory(archivePath, tables, rows, progress, ahead, cancelled, error)) {
            return OperationOutcome::Failed(OperationOutcome::Kind::Archive, error);
        }
        return cancelled ? OperationOutcome::Cancelled() : OperationOutcome::Done();
    });
    if (outcome.IsFailed()) {
        if (outcome.Failure == OperationOutcome::Kind::Memory) {
            outcome.Description = "There is not enough memory for the directory of the archive \"" +
                                  archivePath + "\": " + std::to_string(tables.Count()) + " of " +
                                  std::to_string(tables.Header.BlockCount) + " blocks were read.";
        }
    }
    return outcome;
}

} // namespace korvex
