/*
 * Turns the convertible blocks of an extraction plan into PNG, WAV or frame files. Rename and
 * Estimate both identify each block and put the converted name into the plan; Rename also collects
 * the block numbers that Run needs, while Estimate replaces sizes instead. Run then writes those
 * blocks in plan order, taking results made ahead on other threads where there are some and
 * converting on its own thread otherwise. Rename therefore has to come before Run on the same
 * plan, and Estimate belongs on a plan used just for sizes.
 */
#include "cli/commands/ConvertedExtraction.h"

#include "format/ArchiveFile.h"
#include "io/output/OutputFolder.h"
#include "media/BlockBytes.h"
#include "media/convert/BlockConverter.h"
#include "media/convert/ConversionsAhead.h"
#include "media/convert/FrameEncoders.h"
#include "media/decode/SoundDecoder.h"
#include "media/decode/VideoDecoder.h"
#include "media/identify/MediaIdentity.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace korvex::cli {

using media::BlockConverter;

namespace {

bool Contains(const std::vector<int32_t>& blocks, int32_t block) {
    return std::find(blocks.begin(), blocks.end(), block) != blocks.end();
}

// The bytes of the sound of a block's first track as 16-bit PCM WAV; 0 when
// its decoder does not tell.
int64_t SoundBytes(const media::BlockBytes& bytes, media::MediaFormat format) {
    std::unique_ptr<media::SoundDecoder> sound;
    if (!media::SoundDecoder::Open(bytes, format, 0, sound).IsDone()) {
        return 0;
    }
    const media::SoundDecoder::Info& facts = sound->Facts();
    // A 44-byte WAV header plus two bytes per sample and channel; the + 1 covers a last fraction
    // of a sample. Two seconds at 44100 Hz in stereo give 44 + 88201 * 2 * 2 = 352848.
    return 44 + static_cast<int64_t>(facts.Duration * facts.SampleRate + 1) * facts.Channels * 2;
}

// The bytes the converted files of a block take at most, as far as its
// header and decoder tell; 0 when they do not.
int64_t ConvertedBytes(const media::BlockBytes& bytes, const media::MediaIdentity& identity) {
    switch (BlockConverter::TargetOf(identity)) {
    case BlockConverter::Target::Png:
        // A palette has no width and height to go by here, so it gets a fixed 1792 bytes.
        if (identity.Kind == media::MediaKind::Palette) {
            return 16 * 16 * 3 + 1024;
        }
        // Counts four bytes per pixel as if nothing were compressed: 640 by 480 gives 1228800 +
        // 2048 = 1230848 bytes.
        return identity.Width * identity.Height * 4 + 2048;
    case BlockConverter::Target::Wav:
        return SoundBytes(bytes, identity.Format);
    case BlockConverter::Target::Frames: {
        std::unique_ptr<media::VideoDecoder> video;
        if (!media::VideoDecoder::Open(bytes, identity.Format, video).IsDone()) {
            return 0;
        }
        const media::VideoDecoder::Info& facts = video->Facts();
        // The cast comes first so that the whole product is worked out in 64 bits. A frame of 320
        // by 200 counts as 192000 + 1024 = 193024 bytes, and the total is that times the frame
        // count.
        const int64_t frame = static_cast<int64_t>(facts.Width) * facts.Height * 3 + 1024;
        return facts.Frames * frame +
               (facts.AudioTracks > 0 ? SoundBytes(bytes, identity.Format) : 0);
    }
    default:
        return 0;
    }
}

// The item's name with the target's extension, unique in the batch; a name
// that has it already (a PNG block, a WAV block) is kept, as it is the
// item's own.
std::string ConvertedFileName(BatchPlan& plan, const BatchItem& item,
                              BlockConverter::Target target) {
    const std::string name = BlockConverter::ConvertedName(item.FileName, target);
    return name == item.FileName ? name : plan.Names().Claim(name);
}

} // namespace

// Nothing is reported from here: an archive that cannot be opened leaves the plan untouched, and a
// block that cannot be read or does not convert keeps its name and size.
void ConvertedExtraction::Estimate(BatchPlan& plan, const BlockTables& tables) {
    ArchiveFile archive;
    FileError error;
    if (!archive.Open(tables.ArchivePath, error)) {
        return; // the extraction reports it
    }
    for (BatchItem& item : plan.Items()) {
        media::BlockBytes bytes;
        if (!media::BlockBytes::Of(archive, tables, item.BlockNumber, bytes).IsDone()) {
            continue;
        }
        const media::MediaIdentity identity = media::MediaIdentity::Of(bytes, item.CutName);
        const BlockConverter::Target target = BlockConverter::TargetOf(identity);
        if (target == BlockConverter::Target::None) {
            continue;
        }
        item.FileName = ConvertedFileName(plan, item, target);
        const int64_t converted = ConvertedBytes(bytes, identity);
        // Zero means that the size could not be told, so the block's own size stays as the best
        // figure there is.
        if (converted > 0) {
            // Size is a 32-bit field, so a larger estimate is held at its maximum: 3000000000
            // becomes 2147483647 rather than wrapping to a negative size.
            item.Size = static_cast<int32_t>(
                std::min<int64_t>(converted, std::numeric_limits<int32_t>::max()));
        }
    }
}

// Numbers are appended to converted without clearing it, so the caller passes an empty list. The
// one way to fail lies before the loop, so on false neither the plan nor the list has changed.
bool ConvertedExtraction::Rename(BatchPlan& plan, const BlockTables& tables,
                                 std::vector<int32_t>& converted, std::string& error) {
    ArchiveFile archive;
    FileError failure;
    if (!archive.Open(tables.ArchivePath, failure)) {
        error = "Cannot read \"" + tables.ArchivePath + "\": " + failure.Text + ".";
        return false;
    }
    for (BatchItem& item : plan.Items()) {
        media::BlockBytes bytes;
        if (!media::BlockBytes::Of(archive, tables, item.BlockNumber, bytes).IsDone()) {
            continue; // the plain extraction reports why the block cannot be read
        }
        // The identity is taken from CutName, not FileName, because the loop overwrites FileName
        // and Run has to reach the same target later.
        const media::MediaIdentity identity = media::MediaIdentity::Of(bytes, item.CutName);
        const BlockConverter::Target target = BlockConverter::TargetOf(identity);
        if (target == BlockConverter::Target::None) {
            continue;
        }
        item.FileName = ConvertedFileName(plan, item, target);
        converted.push_back(item.BlockNumber);
    }
    return true;
}

void ConvertedExtraction::Run(BatchPlan& plan, const BlockTables& tables,
                              const std::vector<int32_t>& converted, OverwriteMode mode,
                              BatchWatcher& watcher, bool (*stop)(), BatchSummary& summary) {
    ArchiveFile archive;
    FileError archiveError;
    // A failed open of the archive or the folder does not end the run. It is remembered, and each
    // block is then counted and reported as failed with that reason, so the summary still accounts
    // for the blocks.
    const bool archiveOpen = archive.Open(tables.ArchivePath, archiveError);
    OutputFolder folder;
    FileError folderError;
    const bool folderOpen = folder.Open(plan.Folder(), folderError);
    // The pictures and palettes are decoded and encoded on several threads
    // ahead of this one, which writes them in the plan's order.
    std::vector<media::ConversionsAhead::Job> jobs;
    // The jobs use the same filter and order as the loop below, which is what lets a running index
    // there name the matching job here. Changing one loop without the other would write one
    // block's picture under another's name.
    for (const BatchItem& item : plan.Items()) {
        if (Contains(converted, item.BlockNumber)) {
            jobs.push_back({item.BlockNumber, item.CutName});
        }
    }
    const int threads = media::FrameEncoders::ThreadsAvailable(BlockConverter::MaxFrameEncoders);
    std::unique_ptr<media::ConversionsAhead> ahead;
    // Without a readable archive and an open folder nothing could be written, so no conversions
    // are started; ahead stays null and is tested before use.
    if (archiveOpen && folderOpen) {
        ahead = std::make_unique<media::ConversionsAhead>(archive, tables, jobs, threads,
                                                          static_cast<std::size_t>(4 * threads));
    }
    std::size_t job = 0;
    for (BatchItem& item : plan.Items()) {
        if (!Contains(converted, item.BlockNumber)) {
            continue;
        }
        // The index moves on before any check, so a block that is skipped or fails still uses up
        // its job number and the following blocks keep theirs.
        const std::size_t index = job++;
        // Asked before BlockStarted, so the watcher is not told of a block that will not be tried.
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
            description = "Cannot read \"" + tables.ArchivePath + "\": " + archiveError.Text + ".";
        } else if (!folderOpen) {
            description = "Cannot open the output folder \"" + plan.Folder() +
                          "\": " + folderError.Text + ".";
        } else if (!(read = media::BlockBytes::Of(archive, tables, item.BlockNumber, bytes))
                        .IsDone()) {
            // The outcome was assigned inside the condition above; bytes is filled from here on
            // and serves the branches below.
            description = read.Description;
        } else if (folder.Exists(item.FileName) && mode == OverwriteMode::Never) {
            outcome = BatchOutcome::Skipped;
            description = "\"" + folder.PathOf(item.FileName) + "\" already exists.";
        } else {
            // The name was unique within the batch, but a file on disk has it. The predicate makes
            // Claim look at the folder as well, and the new name is stored in the plan so that
            // later messages show it.
            if (mode == OverwriteMode::Rename && folder.Exists(item.FileName)) {
                item.FileName =
                    plan.Names().Claim(item.FileName, [&folder](const std::string& name) {
                        return folder.Exists(name);
                    });
            }
            // Just Always permits replacing. Rename passes false as well, although its name was
            // found free a moment ago.
            const bool replace = mode == OverwriteMode::Always;
            media::MediaOutcome made;
            std::string convertedBytes;
            media::MediaOutcome written;
            // When Take returns true, made tells whether the conversion worked, and its failure is
            // passed on as this block's result. When it returns false, the block is converted here
            // from bytes.
            if (ahead && ahead->Take(index, made, convertedBytes)) {
                written = made.IsDone() ? BlockConverter::WriteConverted(folder, item.FileName,
                                                                         convertedBytes, replace)
                                        : made;
            } else {
                const media::MediaIdentity identity = media::MediaIdentity::Of(bytes, item.CutName);
                written =
                    BlockConverter::TargetOf(identity) == BlockConverter::Target::Frames
                        ? BlockConverter::WriteFrames(bytes, identity, folder, item.FileName,
                                                      replace, stop)
                        : BlockConverter::Write(bytes, identity, folder, item.FileName, replace);
            }
            // A cancelled block is neither counted nor reported as finished, so after an abort the
            // counts can add up to less than the number planned.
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
            // The list of failures is capped, the count is not, so Failed can be larger than
            // Failures.size().
            if (summary.Failures.size() < BatchSummary::KeptFailures) {
                summary.Failures.push_back({item.BlockNumber, item.FileName, description});
            }
            break;
        }
        watcher.BlockFinished(item, outcome, description);
    }
}

} // namespace korvex::cli
