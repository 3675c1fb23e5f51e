#include "operations/batch/BatchExtract.h"

#include "operations/Guarded.h"
#include "operations/LogEntry.h"
#include "operations/extract/ExtractBlock.h"

#include "io/output/OutputFolder.h"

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

// One block's extraction inside a batch: its pieces move the batch's one
// progress, from the bytes of the blocks before it.
class BlockShare : public Progress {
public:
    BlockShare(Progress& batch, int64_t total) : batch_(batch), total_(total) {}
    void Start(int64_t bytesBefore) {
        bytesBefore_ = bytesBefore;
        pieces_ = 0;
    }
    int Pieces() const { return pieces_; }
    bool Stopped() const { return stopped_; }
    // The batch's own step, after a block that copied no piece.
    bool Step(int64_t done, int64_t total) {
        stopped_ = !batch_.Advance(done, total);
        return !stopped_;
    }
    bool Advance(int64_t done, int64_t) override {
        ++pieces_;
        return Step(bytesBefore_ + done, total_);
    }

private:
    Progress& batch_;
    int64_t total_;
    int64_t bytesBefore_ = 0;
    int pieces_ = 0;
    bool stopped_ = false;
};

// The steps of a batch; a throw (memory, a screen that fails) is turned into
// a failure of the block at hand by Run.
bool Walk(BatchPlan& plan, const BlockTables& tables, int32_t bufferSize, OverwriteMode mode,
          Progress& progress, BatchWatcher* watcher, BatchSummary& summary,
          const BatchItem*& current) {
    int64_t bytesTotal = 0;
    for (const BatchItem& item : plan.Items()) {
        bytesTotal += item.Size > 0 ? item.Size : 0;
    }
    // A batch of empty blocks counts by blocks.
    const bool byBlocks = bytesTotal == 0;
    const int64_t total = byBlocks ? summary.Planned : bytesTotal;
    progress.Begin(total);
    BlockShare share(progress, total);
    int64_t bytesBefore = 0;
    int64_t blocksDone = 0;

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
    FileError ignored;
    if (folderOpen && archive.Open(tables.ArchivePath, ignored)) {
        archive.ReadAheadData(true);
    }

    for (BatchItem& item : plan.Items()) {
        if (share.Stopped()) {
            summary.Aborted = true;
            break;
        }
        current = &item;
        if (watcher != nullptr) {
            watcher->BlockStarted(item);
        }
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
            // Replacing, a file whose folder takes no new file is written
            // in place, as a single extraction does.
            target.InPlace = mode == OverwriteMode::Always;
            if (mode == OverwriteMode::Rename) {
                const std::string planned = item.FileName;
                target.NextName = [&plan, &folder, planned](std::string& name) {
                    name = plan.Names().Claim(planned, [&folder](const std::string& candidate) {
                        return folder.Exists(candidate);
                    });
                    return true;
                };
            }
            share.Start(bytesBefore);
            const OperationOutcome extracted =
                ExtractBlock(item.BlockNumber, target, tables, bufferSize, share);
            pieces = share.Pieces();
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
        if (watcher != nullptr) {
            watcher->BlockFinished(item, outcome, description);
        }
        current = nullptr;
        if (summary.Aborted) {
            break; // the progress stays where the cancel found it
        }

        bytesBefore += weight;
        ++blocksDone;
        if (pieces == 0) {
            // No piece moved the progress (a skipped, empty or failed block):
            // the batch's own step does, and lets a stop through.
            share.Step(byBlocks ? blocksDone : bytesBefore, total);
        }
    }
    return true;
}

} // namespace

BatchSummary BatchExtract::Run(BatchPlan& plan, const BlockTables& tables, int32_t bufferSize,
                               OverwriteMode mode, Progress& progress, BatchWatcher* watcher) {
    BatchSummary summary;
    summary.Planned = static_cast<int>(plan.Items().size());
    const BatchItem* current = nullptr;
    std::string error;
    const bool walked = RunGuarded(
        [&] { return Walk(plan, tables, bufferSize, mode, progress, watcher, summary, current); },
        error);
    if (!walked) {
        ++summary.Failed;
        if (summary.Failures.size() < BatchSummary::KeptFailures) {
            summary.Failures.push_back({current != nullptr ? current->BlockNumber : 0,
                                        current != nullptr ? current->FileName : std::string(),
                                        error});
        }
    }
    return summary;
}

} // namespace korvex
