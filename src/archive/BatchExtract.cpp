/*
 * Extracts a plan's blocks one after another and tallies the outcomes in a BatchSummary. Run shows
 * and hides the progress around Walk; Walk settles each file name, calls ExtractBlock with a
 * BatchBlockScreen, and has Classify turn the logged entry into an outcome. The pointer current,
 * shared by both, tells Run which block was at hand when a throw cut Walk short.
 */
#include "BatchExtract.h"

#include "BatchBlockScreen.h"
#include "ExtractBlock.h"
#include "Guarded.h"
#include "LogEntry.h"

#include <string_view>

namespace korvex {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Reads the outcome of one ExtractBlock from the entry it logged; a failure's
// description is the text between the heading and the buffer line.
BatchOutcome Classify(const std::string& entry, int32_t bufferSize, std::string& description) {
    const std::string errorStart = LogEntry::Error("");
    if (StartsWith(entry, LogEntry::DoneHeading)) {
        return BatchOutcome::Extracted;
    }
    // Tested before the general failure, because an abort is logged as an error entry too.
    if (entry == LogEntry::Error(LogEntry::ExtractionAborted)) {
        return BatchOutcome::Aborted;
    }
    if (entry.empty()) {
        description = "The extraction gave no outcome.";
        return BatchOutcome::Failed;
    }
    std::string_view text = entry;
    if (StartsWith(text, errorStart)) {
        text.remove_prefix(errorStart.size());
    }
    // What ExtractionError puts behind the description.
    const std::string bufferLine =
        LogEntry::ExtractionError("", bufferSize).substr(errorStart.size());
    // Removed only when it really ends the text, so an error logged without it keeps its whole
    // description.
    if (text.size() >= bufferLine.size() &&
        text.substr(text.size() - bufferLine.size()) == bufferLine) {
        text.remove_suffix(bufferLine.size());
    }
    description = std::string(text);
    return BatchOutcome::Failed;
}

// The steps of a batch after its progress is shown; a throw (memory, a
// screen that fails) is turned into a failure of the block at hand by Run.
bool Walk(BatchPlan& plan, const BlockTables& tables, int32_t bufferSize, OverwriteMode mode,
          BatchScreen& screen, BatchSummary& summary, const BatchItem*& current) {
    BatchProgress progress;
    progress.BlocksTotal = summary.Planned;
    for (const BatchItem& item : plan.Items()) {
        // A negative size counts as 0, as in weight below: sizes 10, -1 and 5 total 15, and
        // BytesDone goes 10, 10, 15.
        progress.BytesTotal += item.Size > 0 ? item.Size : 0;
    }
    screen.Progress(progress);
    BatchBlockScreen blockScreen(screen, progress);
    int64_t bytesBefore = 0;

    for (BatchItem& item : plan.Items()) {
        // Catches a cancel between blocks; one during a block comes back from ExtractBlock as
        // Aborted.
        if (screen.Cancelled()) {
            summary.Aborted = true;
            break;
        }
        current = &item;
        progress.Current = &item;
        const int64_t weight = item.Size > 0 ? item.Size : 0;
        std::string path = plan.PathOf(item.FileName);
        std::string description;
        BatchOutcome outcome = BatchOutcome::Extracted;
        int pieces = 0;

        if (mode != OverwriteMode::Always && BatchPlan::Exists(path)) {
            if (mode == OverwriteMode::Never) {
                outcome = BatchOutcome::Skipped;
                description = "\"" + path + "\" already exists.";
            } else {
                // The claimed name is stored in the item, so the path, the failure list and
                // BlockFinished agree on it.
                item.FileName = plan.Names().Claim(item.FileName, [&plan](const std::string& name) {
                    return BatchPlan::Exists(plan.PathOf(name));
                });
                path = plan.PathOf(item.FileName);
            }
        }
        if (outcome != BatchOutcome::Skipped) {
            blockScreen.Begin(bytesBefore);
            ExtractBlock(item.BlockNumber, path, tables, bufferSize, blockScreen);
            pieces = blockScreen.Pieces();
            outcome = Classify(blockScreen.Entry(), bufferSize, description);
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
            // Failed goes on counting once the list is full.
            if (summary.Failures.size() < BatchSummary::KeptFailures) {
                summary.Failures.push_back({item.BlockNumber, item.FileName, description});
            }
            break;
        case BatchOutcome::Aborted:
            summary.Aborted = true;
            break;
        }
        screen.BlockFinished(item, outcome, description);
        // Cleared so that a throw from the progress calls below is not blamed on this finished
        // block.
        current = nullptr;
        if (summary.Aborted) {
            break; // the progress stays where the cancel found it
        }

        // Skipped and failed blocks add their weight too, otherwise the progress would never reach
        // its total.
        bytesBefore += weight;
        progress.BytesDone = bytesBefore;
        ++progress.BlocksDone;
        screen.Progress(progress);
        if (pieces == 0) {
            // No piece gave the events a pass: a skipped, empty or failed block.
            screen.DoEvents();
        }
    }
    // True after a cancel as well, since Run counts false as a failure.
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
            // Set only once ShowProgress has returned, so a window that failed to show is not
            // hidden.
            shown = true;
            return Walk(plan, tables, bufferSize, mode, screen, summary, current);
        },
        error);
    // Without a block at hand the failure is listed under number 0 with an empty name.
    if (!walked) {
        ++summary.Failed;
        if (summary.Failures.size() < BatchSummary::KeptFailures) {
            summary.Failures.push_back({current != nullptr ? current->BlockNumber : 0,
                                        current != nullptr ? current->FileName : std::string(),
                                        error});
        }
    }
    if (shown) {
        // Guarded separately, with its result ignored, so that a throw while hiding cannot lose
        // the summary.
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
