#include "cli/commands/ConvertedExtraction.h"

#include "format/ArchiveFile.h"
#include "io/OutputFolder.h"
#include "media/BlockBytes.h"
#include "media/MediaIdentity.h"
#include "media/convert/BlockConverter.h"

#include <algorithm>

namespace korvex::cli {

using media::BlockConverter;

namespace {

bool Contains(const std::vector<int32_t>& blocks, int32_t block) {
    return std::find(blocks.begin(), blocks.end(), block) != blocks.end();
}

} // namespace

bool ConvertedExtraction::Rename(BatchPlan& plan, const BlockTables& tables,
                                 std::vector<int32_t>& converted, std::string& error) {
    ArchiveFile archive;
    if (!archive.Open(tables.ArchivePath, error)) {
        error = "Cannot read \"" + tables.ArchivePath + "\": " + error + ".";
        return false;
    }
    for (BatchItem& item : plan.Items()) {
        media::BlockBytes bytes;
        if (!media::BlockBytes::Of(archive, tables, item.BlockNumber, bytes).IsDone()) {
            continue; // the plain extraction reports why the block cannot be read
        }
        const media::MediaIdentity identity = media::MediaIdentity::Of(bytes, item.CutName);
        const BlockConverter::Target target = BlockConverter::TargetOf(identity);
        if (target == BlockConverter::Target::None) {
            continue;
        }
        item.FileName = plan.Names().Claim(BlockConverter::ConvertedName(item.FileName, target));
        converted.push_back(item.BlockNumber);
    }
    return true;
}

void ConvertedExtraction::Run(BatchPlan& plan, const BlockTables& tables,
                              const std::vector<int32_t>& converted, OverwriteMode mode,
                              BatchWatcher& watcher, bool (*stop)(), BatchSummary& summary) {
    ArchiveFile archive;
    std::string archiveError;
    const bool archiveOpen = archive.Open(tables.ArchivePath, archiveError);
    OutputFolder folder;
    FileError folderError;
    const bool folderOpen = folder.Open(plan.Folder(), folderError);
    for (BatchItem& item : plan.Items()) {
        if (!Contains(converted, item.BlockNumber)) {
            continue;
        }
        if (stop()) {
            summary.Aborted = true;
            return;
        }
        watcher.BlockStarted(item);
        BatchOutcome outcome = BatchOutcome::Failed;
        std::string description;
        media::BlockBytes bytes;
        media::MediaOutcome read;
        if (!archiveOpen) {
            description = "Cannot read \"" + tables.ArchivePath + "\": " + archiveError + ".";
        } else if (!folderOpen) {
            description = "Cannot open the output folder \"" + plan.Folder() +
                          "\": " + folderError.Text + ".";
        } else if (!(read = media::BlockBytes::Of(archive, tables, item.BlockNumber, bytes))
                        .IsDone()) {
            description = read.Description;
        } else if (folder.Exists(item.FileName) && mode == OverwriteMode::Never) {
            outcome = BatchOutcome::Skipped;
            description = "\"" + folder.PathOf(item.FileName) + "\" already exists.";
        } else {
            if (mode == OverwriteMode::Rename && folder.Exists(item.FileName)) {
                item.FileName =
                    plan.Names().Claim(item.FileName, [&folder](const std::string& name) {
                        return folder.Exists(name);
                    });
            }
            const media::MediaIdentity identity = media::MediaIdentity::Of(bytes, item.CutName);
            const bool replace = mode == OverwriteMode::Always;
            const media::MediaOutcome written =
                BlockConverter::TargetOf(identity) == BlockConverter::Target::Frames
                    ? BlockConverter::WriteFrames(bytes, identity, folder, item.FileName, replace,
                                                  stop)
                    : BlockConverter::Write(bytes, identity, folder, item.FileName, replace);
            if (written.Failure == media::MediaOutcome::Kind::Cancelled) {
                summary.Aborted = true;
                return;
            }
            if (written.IsDone()) {
                outcome = BatchOutcome::Extracted;
            } else {
                description = written.Description;
            }
        }
        switch (outcome) {
        case BatchOutcome::Extracted:
            ++summary.Extracted;
            break;
        case BatchOutcome::Skipped:
            ++summary.Skipped;
            break;
        default:
            ++summary.Failed;
            if (summary.Failures.size() < BatchSummary::KeptFailures) {
                summary.Failures.push_back({item.BlockNumber, item.FileName, description});
            }
            break;
        }
        watcher.BlockFinished(item, outcome, description);
    }
}

} // namespace korvex::cli
