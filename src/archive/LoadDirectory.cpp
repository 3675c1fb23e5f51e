/*
 * Reads an archive's header and then walks its directory, storing each entry and block header and
 * adding a list row as it goes. LoadDirectory prepares the tables and the screen and catches
 * exceptions, while WalkDirectory reads and logs a completed or cancelled load itself. On failure
 * the error text goes back to LoadDirectory, which closes the archive, hides the progress display
 * if it was shown, logs the text and disables extracting and viewing. Rows added before a failure
 * or a cancel stay in the list.
 */
#include "LoadDirectory.h"

#include "ArchiveFile.h"
#include "BlockLocator.h"
#include "Int32Math.h"
#include "LogText.h"
#include "Percent.h"

#include <exception>
#include <new>

namespace korvex {

namespace {

// The steps of a load from opening the archive to the end of the walk.
// Returns false with a description on failure.
bool WalkDirectory(ArchiveFile& archive, const std::string& archivePath, BlockTables& tables,
                   ArchiveScreen& screen, bool& progressShown, std::string& error) {
    if (!archive.Open(archivePath)) {
        error = archive.ErrorString();
        return false;
    }
    ArchiveHeader header;
    if (!archive.ReadArchiveHeader(header)) {
        error = archive.ErrorString();
        return false;
    }
    tables.Header = header;
    const int32_t count = header.BlockCount;
    if (count < 1) {
        error = "The archive's header gives a block count of " + std::to_string(count) +
                "; a directory needs at least 1 block.";
        return false;
    }
    // The tables grow with the blocks read; the count is not trusted for an
    // allocation, since a damaged header may claim two billion blocks.
    std::vector<BlockHeader>().swap(tables.Headers);

    screen.ShowProgress();
    // Set through the reference so that LoadDirectory knows, even after an exception, whether
    // there is a progress display to hide.
    progressShown = true;

    int32_t position = ArchiveHeader::DirectoryStart;
    for (int32_t block = 1; block <= count; ++block) {
        DirEntry entry;
        if (!archive.ReadDirEntry(position, entry)) {
            error = BlockLocator::Failure(block, archive.ErrorString());
            return false;
        }
        tables.Entries.push_back(entry);

        BlockHeader blockHeader;
        if (!archive.ReadBlockHeader(entry.Offset, blockHeader)) {
            error = BlockLocator::Failure(block, archive.ErrorString());
            return false;
        }
        tables.Headers.push_back(blockHeader);

        int32_t step = 0;
        int32_t next = 0;
        // An entry takes Length + 4 bytes, so one at 100 with length 20 puts the next at 124. Both
        // sums are checked because Length comes from the file and could overflow 32 bits.
        if (!CheckedAdd(entry.Length, 4, step) || !CheckedAdd(position, step, next)) {
            error = BlockLocator::Failure(
                block, "The next directory entry (after the entry at offset " +
                           std::to_string(position) + " with length " +
                           std::to_string(entry.Length) + ") lies outside the 32-bit range.");
            return false;
        }
        // A Length of -4 would leave the position where it is and a smaller one would move it
        // back, so the walk would read the same bytes again for up to count blocks.
        if (step <= 0) {
            error = BlockLocator::Failure(block, "The directory entry at offset " +
                                                     std::to_string(position) + " has length " +
                                                     std::to_string(entry.Length) +
                                                     ", which does not lead on to a next entry.");
            return false;
        }
        position = next;

        BlockRange range;
        std::string rangeError;
        // The range is computed before the row is added, so a block whose range cannot be worked
        // out gets no row.
        if (!BlockRange::Compute(entry, blockHeader, range, rangeError)) {
            error = BlockLocator::Failure(block, rangeError);
            return false;
        }

        screen.AddFileItem(block, entry.CutName(), range.Size);
        // With a count of 8, block 2 sets the bar to 25.
        screen.SetBar(RoundPercent(100.0 / count * block));
        screen.DoEvents();
        // Tested after the row is added, so the block in hand is kept when the load is cancelled.
        if (screen.Cancelled()) {
            break;
        }
    }

    screen.HideProgress();
    progressShown = false;
    std::string summary;
    if (screen.Cancelled()) {
        summary.append(LogText::ErrorHeading).append(LogText::NewLine).append(LogText::LoadAborted);
    } else {
        summary.append(LogText::LoadedHeading)
            .append(LogText::NewLine)
            .append(std::to_string(count))
            .append(LogText::Blocks);
    }
    screen.AddLog(summary);
    archive.Close();
    // A cancelled load returns true as well, so LoadDirectory skips its failure path and
    // extraction stays enabled.
    return true;
}

} // namespace

void LoadDirectory(const std::string& archivePath, BlockTables& tables, ArchiveScreen& screen) {
    ArchiveFile archive;
    bool progressShown = false;
    std::string error;
    bool succeeded = false;
    try {
        // Swapping with an empty vector gives the memory back, which clear() need not do.
        std::vector<DirEntry>().swap(tables.Entries);
        tables.ArchivePath = archivePath;
        screen.SetExtractEnabled(true);
        screen.ClearList();
        screen.FocusList();
        screen.ClearCancelled();
        succeeded = WalkDirectory(archive, archivePath, tables, screen, progressShown, error);
    } catch (const std::bad_alloc&) {
        // Entries holds what was pushed before memory ran out, so its size tells how far the walk
        // came.
        error = "There is not enough memory for the block tables (" +
                std::to_string(tables.Entries.size()) + " blocks read).";
    } catch (const std::exception& failure) {
        error = failure.what();
    } catch (...) {
        error = "An unknown failure occurred.";
    }
    if (succeeded) {
        return;
    }

    // A failure or an exception leaves WalkDirectory before its own Close, so the archive is
    // closed here, ahead of the screen calls that may throw.
    archive.Close();
    try {
        if (progressShown) {
            screen.HideProgress();
        }
        std::string entry;
        entry.append(LogText::ErrorHeading).append(LogText::NewLine).append(error);
        screen.AddLog(entry);
        screen.SetExtractEnabled(false);
        screen.SetViewEnabled(false);
    } catch (...) {
        // The screen refused to report the failure; there is nowhere left to report it.
    }
}

} // namespace korvex
