#include "operations/batch/BatchExtract.h"

#include "operations/Guarded.h"
#include "operations/batch/BatchBlock.h"
#include "operations/batch/BatchWriters.h"
#include "operations/extract/ExtractBlock.h"

#include "io/output/OutputFolder.h"

#include <algorithm>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace korvex {

namespace {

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
        const int64_t weight = BatchBlock::Weight(item);
        std::string description;
        BatchOutcome outcome = BatchOutcome::Failed;
        int pieces = 0;

        if (!folderOpen) {
            description = folderFailure;
        } else {
            ExtractTarget target = BatchBlock::Target(plan, folder, archive, item, mode);
            share.Start(bytesBefore);
            const OperationOutcome extracted =
                ExtractBlock(item.BlockNumber, target, tables, bufferSize, share);
            pieces = share.Pieces();
            item.FileName = target.Name;
            outcome = BatchBlock::Classify(extracted, mode, folder, target.Name, description);
        }
        BatchBlock::Count(summary, item, outcome, description);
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

int BatchExtract::DefaultWriters() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    int available = 1;
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0) {
        available = std::max(CPU_COUNT(&cores), 1);
    }
    return std::min(available, MaxDefaultWriters);
}

BatchSummary BatchExtract::Run(BatchPlan& plan, const BlockTables& tables, int32_t bufferSize,
                               OverwriteMode mode, Progress& progress, BatchWatcher* watcher,
                               int writers) {
    BatchSummary summary;
    summary.Planned = static_cast<int>(plan.Items().size());
    const BatchItem* current = nullptr;
    std::string error;
    if (writers < 1) {
        writers = DefaultWriters();
    }
    writers = std::min(writers, static_cast<int>(plan.Items().size()));
    OutputFolder folder;
    FileError folderError;
    // Several writers need the folder itself; one that cannot be opened is
    // reported by the one writer, block by block. Replacing in a folder that
    // takes no new file writes the files in place, which a later block's
    // writer must not do before a stop is known: one writer then.
    const bool several = writers > 1 && folder.Open(plan.Folder(), folderError) &&
                         !(mode == OverwriteMode::Always &&
                           ::faccessat(folder.Descriptor(), ".", W_OK, AT_EACCESS) != 0);
    if (several) {
        const bool walked = RunGuarded(
            [&] {
                return BatchWriters::Walk(plan, tables, folder, bufferSize, mode, writers, progress,
                                          watcher, summary, current);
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
        return summary;
    }
    folder.Close();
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
