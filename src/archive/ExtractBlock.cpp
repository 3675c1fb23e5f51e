/*
 * Copies one block's data out of the archive into a file, piece by piece. Copy does the work and
 * logs a finished or cancelled copy itself; when it returns false or throws, ExtractBlock logs the
 * error text instead, so each outcome has one place that reports it. The checks on range and
 * output path come before the output is opened, and the output is committed only after the last
 * piece.
 */
#include "ExtractBlock.h"

#include "ArchiveFile.h"
#include "BlockLocator.h"
#include "Guarded.h"
#include "LogEntry.h"
#include "Percent.h"
#include "ProgressGuard.h"

#include "io/FileIdentity.h"
#include "io/PageBuffer.h"
#include "io/ReplacementFile.h"

#include <algorithm>

namespace korvex {

namespace {

bool Copy(int32_t blockNumber, const std::string& outputPath, const BlockTables& tables,
          int32_t bufferSize, OperationScreen& screen, std::string& error) {
    const std::string& archivePath = tables.ArchivePath;
    // A cancel left over from an earlier operation would otherwise end the loop before its first
    // piece.
    screen.ClearCancelled();

    ArchiveFile archive;
    if (!archive.Open(archivePath, error)) {
        return false;
    }

    // The block's range is checked before the output is opened, so a damaged
    // block or a wrong number never creates a file.
    BlockRange range;
    if (!BlockLocator::Locate(tables, blockNumber, range, error) ||
        !BlockLocator::CheckInside(blockNumber, range, archive.Size(), error)) {
        return false;
    }
    if (IsSameFile(archivePath, outputPath)) {
        error = "The output file \"" + outputPath +
                "\" is the archive being read; a block cannot be extracted onto its own archive.";
        return false;
    }

    // The copy goes to a temporary file that replaces the output only once
    // it is complete: a failure or a cancel leaves an existing output as it
    // was and creates none.
    ReplacementFile output;
    std::string reason;
    if (!output.Open(outputPath, reason)) {
        error = "Cannot create the output file \"" + outputPath + "\": " + reason + ".";
        return false;
    }
    const auto writeFailure = [&](const std::string& why) {
        return "Cannot write the output file \"" + outputPath + "\": " + why + ".";
    };

    ProgressGuard progress(screen);
    progress.Show();

    const int32_t total = range.Size;
    // Pieces are copied by the kernel where the file systems allow it and
    // it is the faster way; the piece buffer is only made for reading and
    // writing instead.
    bool kernelCopy = archive.KernelCopyPays(range.Start, 0);
    PageBuffer piece;
    int32_t copied = 0;
    while (copied < total && !screen.Cancelled()) {
        // A piece size of 0 would give a length of 0 and the loop would never advance. An empty
        // block does not enter the loop, so its buffer size is not checked.
        if (bufferSize < 1) {
            error = "The buffer size " + std::to_string(bufferSize) +
                    " cannot hold a piece of the block; it must be at least 1.";
            return false;
        }
        // A block of 10000 bytes with a buffer of 4096 is copied as 4096, 4096 and 1808.
        const int32_t length = std::min(total - copied, bufferSize);
        int32_t done = 0;
        if (kernelCopy) {
            bool unsupported = false;
            if (!archive.CopyBytes(range.Start + copied, length, output.File(), done, unsupported,
                                   reason)) {
                if (!unsupported) {
                    // The reason may concern either file; text that starts with "The archive" is
                    // passed on as it is, anything else is worded as a write failure.
                    error = reason.rfind("The archive", 0) == 0 ? reason : writeFailure(reason);
                    return false;
                }
                // Stays off for the remaining pieces, so an unsupported kernel copy is not tried
                // again for each one.
                kernelCopy = false;
            }
        }
        // Also covers a kernel copy that stopped partway: with done at 1000 of 4096, the remaining
        // 3096 bytes are read from 1000 bytes further on.
        if (done < length) {
            if (!piece) {
                // Large enough for every piece, since rest never exceeds the smaller of total and
                // bufferSize.
                const auto capacity = static_cast<std::size_t>(std::min(total, bufferSize));
                if (!piece.Allocate(capacity)) {
                    error = "There is not enough memory for a piece buffer of " +
                            std::to_string(capacity) + " bytes.";
                    return false;
                }
            }
            const int32_t rest = length - done;
            if (!archive.ReadBytes(range.Start + copied + done, rest, piece.Data(), error)) {
                return false;
            }
            if (!output.File().Write(piece.Data(), static_cast<std::size_t>(rest), reason)) {
                error = writeFailure(reason);
                return false;
            }
        }
        copied += length;
        screen.PieceCopied(copied, total);
        screen.SetBar(RoundPercent(100.0 * copied / total));
        screen.DoEvents();
    }
    piece.Release();

    progress.Hide();
    // A cancel that arrives in the DoEvents after the last piece still counts: the complete copy
    // is dropped.
    if (screen.Cancelled()) {
        output.Abandon();
    } else if (!output.Commit(reason)) {
        error = "Cannot finish the output file \"" + outputPath + "\": " + reason + ".";
        return false;
    }
    archive.Close();

    screen.AddLog(screen.Cancelled() ? LogEntry::Error(LogEntry::ExtractionAborted)
                                     : LogEntry::Done(outputPath));
    // A cancel also returns true, because it has its log entry already; false would make the
    // caller add a second one.
    return true;
}

} // namespace

void ExtractBlock(int32_t blockNumber, const std::string& outputPath, const BlockTables& tables,
                  int32_t bufferSize, OperationScreen& screen) {
    std::string error;
    if (RunGuarded([&] { return Copy(blockNumber, outputPath, tables, bufferSize, screen, error); },
                   error)) {
        return;
    }
    // Logging can throw too, so it runs guarded as well; its result is ignored because the failure
    // has no other place to go.
    RunGuarded(
        [&] {
            screen.AddLog(LogEntry::ExtractionError(error, bufferSize));
            return true;
        },
        error);
}

} // namespace korvex
