#include "operations/batch/BatchExtract.h"

#include "operations/Guarded.h"
#include "operations/LogEntry.h"
#include "operations/batch/BatchBlockScreen.h"
#include "operations/extract/ExtractBlock.h"

#include "io/OutputFolder.h"

#include <string_view>

namespace korvex {

namespace {

// How a block's extraction came out, for the batch's counts.
BatchOutcome Classify(const OperationOutcome& outcome, OverwriteMode mode) {
    switch (outcome.State) {
    case OperationOutcome::Status::Done:
        return BatchOutcome::Extracted;
    case OperationOutcome::Status::Cancelled:
        return BatchOutcome::Aborted;
    case OperationOutcome::Status::Failed:
        break;
    }
    // A name taken, before the copy or by another program meanwhile: left
    // alone, as the mode asks.
    if (outcome.Failure == OperationOutcome::Kind::OutputExists && mode == OverwriteMode::Never) {
        return BatchOutcome::Skipped;
    }
    return BatchOutcome::Failed;
}

// The steps of a batch after its progress is shown; a throw (memory, a
// screen that fails) is turned into a failure of the block at hand by Run.
bool Walk(BatchPlan& plan, const BlockTables& tables, int32_t bufferSize, OverwriteMode mode,
          BatchScreen& screen, BatchSummary& summary, const BatchItem*& current) {
    BatchProgress progress;
    progress.BlocksTotal = summary.Planned;
    for (const BatchItem& item : plan.Items()) {
        progress.BytesTotal += item.Size > 0 ? item.Size : 0;
    }
    screen.Progress(progress);
    BatchBlockScreen blockScreen(screen, progress);
    int64_t bytesBefore = 0;

    // The folder is opened once; every file is made, linked and renamed
    // relative to it.
    OutputFolder folder;
    FileError folderError;
    const bool folderOpen = folder.Open(plan.Folder(), folderError);
    const std::string folderFailure =
        "Cannot open the output folder \"" + plan.Folder() + "\": " + folderError.Text + ".";
    // So is the archive; when it cannot be opened, each extraction tries
    // again and reports why.
    ArchiveFile archive;
    std::string ignored;
    if (folderOpen && archive.Open(tables.ArchivePath, ignored)) {
        archive.ReadAheadData(true);
    }

    for (BatchItem& item : plan.Items()) {
        if (screen.Cancelled()) {
            summary.Aborted = true;
            break;
        }
        current = &item;
        progress.Current = &item;
        const int64_t weight = item.Size > 0 ? item.Size : 0;
        std::string description;
        BatchOutcome outcome = BatchOutcome::Failed;
        int pieces = 0;

        if (!folderOpen) {
            description = folderFailure;
        } else {
            ExtractTarget target;
            target.Folder = &folder;
            target.Archive = &archive;
            target.Name = item.FileName;
            target.Mode = mode == OverwriteMode::Always ? SafeOutputFile::Mode::Replace
                                                        : SafeOutputFile::Mode::NewOnly;
            if (mode == OverwriteMode::Rename) {
                const std::string planned = item.FileName;
                target.NextName = [&plan, &folder, planned](std::string& name) {
                    name = plan.Names().Claim(planned, [&folder](const std::string& candidate) {
                        return folder.Exists(candidate);
                    });
                    return true;
                };
            }
            blockScreen.Begin(bytesBefore);
            const OperationOutcome extracted =
                ExtractBlock(item.BlockNumber, target, tables, bufferSize, blockScreen);
            pieces = blockScreen.Pieces();
            item.FileName = target.Name;
            outcome = Classify(extracted, mode);
            if (outcome == BatchOutcome::Skipped) {
                description = "\"" + folder.PathOf(target.Name) + "\" already exists.";
            } else if (outcome == BatchOutcome::Failed) {
                description = extracted.Description;
            }
        }

        switch (outcome) {
        case BatchOutcome::Extracted:
            ++summary.Extracted;
            summary.BytesWritten += weight;
            break;
        case BatchOutcome::Skipped:
            ++summary.Skipped;
            break;
        case BatchOutcome::Failed:
            ++summary.Failed;
            if (summary.Failures.size() < BatchSummary::KeptFailures) {
                summary.Failures.push_back({item.BlockNumber, item.FileName, description});
            }
            break;
        case BatchOutcome::Aborted:
            summary.Aborted = true;
            break;
        }
        screen.BlockFinished(item, outcome, description);
        current = nullptr;
        if (summary.Aborted) {
            break; // the progress stays where the cancel found it
        }

        bytesBefore += weight;
        progress.BytesDone = bytesBefore;
        ++progress.BlocksDone;
        screen.Progress(progress);
        if (pieces == 0) {
            // No piece gave the events a pass: a skipped, empty or failed block.
            screen.DoEvents();
        }
    }
    return true;
}

} // namespace

BatchSummary BatchExtract::Run(BatchPlan& plan, const BlockTables& tables, int32_t bufferSize,
                               OverwriteMode mode, BatchScreen& screen) {
    BatchSummary summary;
    summary.Planned = static_cast<int>(plan.Items().size());
    const BatchItem* current = nullptr;
    bool shown = false;
    std::string error;
    const bool walked = RunGuarded(
        [&] {
            screen.ClearCancelled();
            screen.ShowProgress();
            shown = true;
            return Walk(plan, tables, bufferSize, mode, screen, summary, current);
        },
        error);
    if (!walked) {
        ++summary.Failed;
        if (summary.Failures.size() < BatchSummary::KeptFailures) {
            summary.Failures.push_back({current != nullptr ? current->BlockNumber : 0,
                                        current != nullptr ? current->FileName : std::string(),
                                        error});
        }
    }
    if (shown) {
        RunGuarded(
            [&] {
                screen.HideProgress();
                return true;
            },
            error);
    }
    return summary;
}

} // namespace korvex
