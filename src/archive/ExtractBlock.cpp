#include "ExtractBlock.h"

#include "ArchiveFile.h"
#include "BlockLocator.h"
#include "Guarded.h"
#include "LogEntry.h"
#include "Percent.h"
#include "ProgressGuard.h"

#include "io/FileIdentity.h"
#include "io/StdioFile.h"

#include <algorithm>
#include <memory>
#include <new>

namespace korvex {

namespace {

bool Copy(int32_t blockNumber, const std::string& outputPath, const BlockTables& tables,
          int32_t bufferSize, OperationScreen& screen, std::string& error) {
    const std::string& archivePath = tables.ArchivePath;
    screen.ClearCancelled();

    ArchiveFile archive;
    if (!archive.Open(archivePath, error)) {
        return false;
    }

    // The block's range is checked before the output is opened, so a damaged
    // block or a wrong number never creates or empties a file.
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

    StdioFile output;
    std::string reason;
    if (!output.Open(outputPath, "wbe", true, reason)) { // empties an existing file
        error = "Cannot create the output file \"" + outputPath + "\": " + reason + ".";
        return false;
    }

    ProgressGuard progress(screen);
    progress.Show();

    const int32_t total = range.Size;
    std::unique_ptr<unsigned char[]> piece;
    int32_t copied = 0;
    while (copied < total && !screen.Cancelled()) {
        if (bufferSize < 1) {
            error = "The buffer size " + std::to_string(bufferSize) +
                    " cannot hold a piece of the block; it must be at least 1.";
            return false;
        }
        const int32_t length = std::min(total - copied, bufferSize);
        if (!piece) {
            const auto capacity = static_cast<std::size_t>(std::min(total, bufferSize));
            piece.reset(new (std::nothrow) unsigned char[capacity]);
            if (!piece) {
                error = "There is not enough memory for a piece buffer of " +
                        std::to_string(capacity) + " bytes.";
                return false;
            }
        }
        if (!archive.ReadBytes(range.Start + copied, length, piece.get(), error)) {
            return false;
        }
        if (!output.Write(
                {reinterpret_cast<const char*>(piece.get()), static_cast<std::size_t>(length)},
                reason)) {
            error = "Cannot write the output file \"" + outputPath + "\": " + reason + ".";
            return false;
        }
        copied += length;
        screen.PieceCopied(copied, total);
        screen.SetBar(RoundPercent(100.0 * copied / total));
        screen.DoEvents();
    }
    piece.reset();

    progress.Hide();
    if (!output.Close(reason)) {
        error = "Cannot finish the output file \"" + outputPath + "\": " + reason + ".";
        return false;
    }
    archive.Close();

    screen.AddLog(screen.Cancelled() ? LogEntry::Error(LogEntry::ExtractionAborted)
                                     : LogEntry::Done(outputPath));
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
    RunGuarded(
        [&] {
            screen.AddLog(LogEntry::ExtractionError(error, bufferSize));
            return true;
        },
        error);
}

} // namespace korvex
