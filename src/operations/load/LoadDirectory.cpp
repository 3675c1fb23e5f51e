#include "operations/load/LoadDirectory.h"

#include "format/ArchiveFile.h"
#include "format/BlockReader.h"
#include "format/Int32Math.h"
#include "operations/Guarded.h"

namespace korvex {

namespace {

// The steps of a load from opening the archive to the summary entry.
// Returns false with a description on failure.
bool WalkDirectory(const std::string& archivePath, BlockTables& tables, BlockRows& rows,
                   Progress& progress, bool& cancelled, FileError& error) {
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

    progress.Begin(count);

    int32_t position = ArchiveHeader::DirectoryStart;
    for (int32_t block = 1; block <= count; ++block) {
        DirEntry entry;
        if (!archive.ReadDirEntry(position, entry, error)) {
            error.Text = BlockReader::Failure(block, error.Text);
            return false;
        }

        BlockHeader blockHeader;
        if (!archive.ReadBlockHeader(entry.Offset, blockHeader, error)) {
            error.Text = BlockReader::Failure(block, error.Text);
            return false;
        }

        int32_t step = 0;
        int32_t next = 0;
        if (!CheckedAdd(entry.Length, 4, step) || !CheckedAdd(position, step, next)) {
            error.Set(0, BlockReader::Failure(
                             block, "The next directory entry (after the entry at offset " +
                                        std::to_string(position) + " with length " +
                                        std::to_string(entry.Length) +
                                        ") lies outside the 32-bit range."));
            return false;
        }
        // Only a following entry needs a step forward; the last entry's
        // length is never used.
        if (step <= 0 && block < count) {
            error.Set(0, BlockReader::Failure(
                             block, "The directory entry at offset " + std::to_string(position) +
                                        " has length " + std::to_string(entry.Length) +
                                        ", which does not lead on to a next entry."));
            return false;
        }
        position = next;

        if (!tables.Add(entry, blockHeader, error)) {
            error.Text = BlockReader::Failure(block, error.Text);
            return false;
        }

        rows.AddFileItem(block, tables.NameOf(block), tables.RangeOf(block).Size);
        if (!progress.Advance(block, count)) {
            cancelled = true;
            break;
        }
    }
    return true;
}

} // namespace

OperationOutcome LoadDirectory(const std::string& archivePath, BlockTables& tables, BlockRows& rows,
                               Progress& progress) {
    bool cancelled = false;
    OperationOutcome outcome = GuardOutcome([&] {
        tables.Clear();
        tables.ArchivePath = archivePath;
        FileError error;
        if (!WalkDirectory(archivePath, tables, rows, progress, cancelled, error)) {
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
