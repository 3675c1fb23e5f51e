/*
 * Carries one batch block from its output target to its place in the summary. Target turns the
 * overwrite mode into how the output file is made, and for Rename attaches a callback that
 * supplies another name when one is taken. After the extraction, Classify reduces its outcome to a
 * batch result and a description, which Count adds to the totals. The target points to the folder
 * and archive, and its callback to the plan, so these must outlive it.
 */
#include "operations/batch/BatchBlock.h"

namespace korvex {

ExtractTarget BatchBlock::Target(BatchPlan& plan, const OutputFolder& folder, ArchiveFile& archive,
                                 const BatchItem& item, OverwriteMode mode, std::mutex* names) {
    ExtractTarget target;
    target.Folder = &folder;
    target.Archive = &archive;
    target.Name = item.FileName;
    target.Mode = mode == OverwriteMode::Always ? SafeOutputFile::Mode::Replace
                                                : SafeOutputFile::Mode::NewOnly;
    // Replacing, a file whose folder takes no new file is written in place,
    // as a single extraction does.
    target.InPlace = mode == OverwriteMode::Always;
    if (mode == OverwriteMode::Rename) {
        // Each retry starts from the planned name, not from the one that just proved taken.
        const std::string planned = item.FileName;
        const OutputFolder* in = &folder;
        target.NextName = [&plan, in, planned, names](std::string& name) {
            // Holds no mutex when names is null; otherwise the lock lasts until the callback
            // returns, covering both the existence test and the claim, so two writers cannot claim
            // the same name.
            std::unique_lock<std::mutex> lock;
            if (names != nullptr) {
                lock = std::unique_lock<std::mutex>(*names);
            }
            name = plan.Names().Claim(
                planned, [in](const std::string& candidate) { return in->Exists(candidate); });
            return true;
        };
    }
    return target;
}

BatchOutcome BatchBlock::Classify(const OperationOutcome& outcome, OverwriteMode mode,
                                  const OutputFolder& folder, const std::string& name,
                                  std::string& description) {
    description.clear();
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
        description = "\"" + folder.PathOf(name) + "\" already exists.";
        return BatchOutcome::Skipped;
    }
    // OutputExists under another mode also ends here and counts as a failure.
    description = outcome.Description;
    return BatchOutcome::Failed;
}

void BatchBlock::Count(BatchSummary& summary, const BatchItem& item, BatchOutcome outcome,
                       const std::string& description) {
    switch (outcome) {
    case BatchOutcome::Extracted:
        ++summary.Extracted;
        summary.BytesWritten += Weight(item);
        break;
    case BatchOutcome::Skipped:
        ++summary.Skipped;
        break;
    case BatchOutcome::Failed:
        ++summary.Failed;
        // Only the list is capped; Failed goes on counting past KeptFailures.
        if (summary.Failures.size() < BatchSummary::KeptFailures) {
            summary.Failures.push_back({item.BlockNumber, item.FileName, description});
        }
        break;
    case BatchOutcome::Aborted:
        summary.Aborted = true;
        break;
    }
}

} // namespace korvex
