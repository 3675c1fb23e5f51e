/*
 * Converts one block on a worker thread while the calling thread keeps the window responsive. Run
 * opens the archive, reads and identifies the block, splits the path into folder and name, then
 * starts the worker and polls it until it ends. Counts travel from the worker through
 * SharedProgress, and a cancel travels back through it as the return value of Advance. FromMedia
 * turns the media result into the outcome the caller reports.
 */
#include "ui/commands/ConvertRun.h"

#include "format/ArchiveFile.h"
#include "io/FileError.h"
#include "io/Progress.h"
#include "io/output/OutputFolder.h"
#include "media/BlockBytes.h"
#include "media/identify/MediaIdentity.h"
#include "operations/Guarded.h"
#include "operations/Percent.h"
#include "operations/ScreenProgress.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>

namespace korvex {

using media::BlockConverter;
using media::MediaOutcome;

namespace {

using Kind = OperationOutcome::Kind;

// How long the window's thread waits for the conversion between two looks
// at its events.
constexpr auto EventPass = std::chrono::milliseconds(10);

// Progress told by the converting thread and read by the window's.
class SharedProgress : public Progress {
public:
    void Begin(int64_t total) override {
        total_ = total;
        // Set after total_, so a reader that sees begun_ true also finds the total in place.
        begun_ = true;
    }
    bool Advance(int64_t done, int64_t total) override {
        total_ = total;
        done_ = done;
        // The worker learns of a stop only here, at its next report, so a cancel takes effect with
        // that delay.
        return !stop_;
    }
    bool Begun() const { return begun_; }
    int64_t Done() const { return done_; }
    int64_t Total() const { return total_; }
    void Stop() { stop_ = true; }

private:
    std::atomic<bool> begun_{false};
    std::atomic<bool> stop_{false};
    std::atomic<int64_t> done_{0};
    std::atomic<int64_t> total_{0};
};

// Memory and decoding failures carry the block number; a Read failure does not, since it may
// concern the output instead. A kind without a case of its own counts as a decoding failure.
OperationOutcome FromMedia(const MediaOutcome& outcome, int32_t block) {
    using M = MediaOutcome::Kind;
    switch (outcome.Failure) {
    case M::None:
        return OperationOutcome::Done();
    case M::Cancelled:
        return OperationOutcome::Cancelled();
    case M::Read:
        // The block's bytes or the output: the description names which.
        return OperationOutcome::Failed(Kind::Output, outcome.Description);
    case M::Memory: {
        OperationOutcome failed = OperationOutcome::Failed(Kind::Memory, outcome.Description);
        failed.Block = block;
        return failed;
    }
    default: {
        // The decoding: the log names the block.
        OperationOutcome failed = OperationOutcome::Failed(Kind::Block, outcome.Description);
        failed.Block = block;
        return failed;
    }
    }
}

// Keeps the archive together with the bytes and identity taken from it, so all three live equally
// long; the worker in Run uses the last two by reference.
struct Opened {
    ArchiveFile archive;
    media::BlockBytes bytes;
    media::MediaIdentity identity;
};

// The identity is set only when Done is returned, so callers check the result before they use it.
MediaOutcome Open(const BlockTables& tables, int32_t block, Opened& opened) {
    FileError error;
    if (!opened.archive.Open(tables.ArchivePath, error)) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Read, error.Text);
    }
    const MediaOutcome read = media::BlockBytes::Of(opened.archive, tables, block, opened.bytes);
    if (!read.IsDone()) {
        return read;
    }
    opened.identity = media::MediaIdentity::Of(opened.bytes, tables.NameOf(block));
    return MediaOutcome::Done();
}

} // namespace

// Uses the same Open and the same test of the identity as Run. A block that is absent and one that
// cannot be read both give None.
BlockConverter::Target ConvertRun::TargetOf(const BlockTables& tables, int32_t block) {
    if (!tables.HasBlock(block)) {
        return BlockConverter::Target::None;
    }
    Opened opened;
    if (!Open(tables, block, opened).IsDone()) {
        return BlockConverter::Target::None;
    }
    return BlockConverter::TargetOf(opened.identity);
}

OperationOutcome ConvertRun::Run(const BlockTables& tables, int32_t block, const std::string& path,
                                 ProgressScreen& screen) {
    return GuardOutcome([&]() -> OperationOutcome {
        Opened opened;
        const MediaOutcome read = Open(tables, block, opened);
        if (!read.IsDone()) {
            OperationOutcome failed = OperationOutcome::Failed(Kind::Archive, read.Description);
            failed.Block = block;
            return failed;
        }
        const BlockConverter::Target target = BlockConverter::TargetOf(opened.identity);
        if (target == BlockConverter::Target::None) {
            OperationOutcome failed =
                OperationOutcome::Failed(Kind::Block, "The block holds nothing to convert.");
            failed.Block = block;
            return failed;
        }
        // "/home/u/a.png" splits into "/home/u/" and "a.png". The slash stays with the folder, so
        // "/a.png" still names the root; a path without a slash gives an empty folder.
        const std::size_t slash = path.rfind('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        OutputFolder folder;
        FileError error;
        if (name.empty() || name == "." || name == "..") {
            // An empty name comes from a path that ends in a slash. The folder is left unopened,
            // so the IsOpen test below reports this error.
            error.Set(EISDIR);
        } else {
            folder.Open(slash == std::string::npos ? std::string() : path.substr(0, slash + 1),
                        error);
        }
        if (!folder.IsOpen()) {
            return OperationOutcome::Failed(
                Kind::Output, "Cannot create the output file \"" + path + "\": " + error.Text + ".",
                error.Code);
        }

        // A cancel left from an earlier operation would otherwise stop this one in the polling
        // loop.
        screen.ClearCancelled();
        SharedProgress shared;
        // The window's side: its progress window and its events.
        ScreenProgress progress(screen, CopyPercent);
        // launch::async forces a separate thread; a deferred task would never become ready in the
        // loop below. The lambda refers to locals of this function, so they have to outlive the
        // task.
        std::future<MediaOutcome> converted = std::async(std::launch::async, [&] {
            return target == BlockConverter::Target::Frames
                       ? BlockConverter::WriteFrames(opened.bytes, opened.identity, folder, name,
                                                     true, shared)
                       : BlockConverter::Write(opened.bytes, opened.identity, folder, name, true,
                                               shared);
        });
        bool shown = false;
        // Whatever goes wrong on this side, the conversion is stopped and
        // waited for before anything it uses goes.
        struct StopOnLeave {
            SharedProgress& Shared;
            std::future<MediaOutcome>& Converted;
            // Declared last, this runs before the other locals are destroyed. The future is still
            // valid only when an exception leaves the loop; after get() there is nothing to stop
            // or wait for.
            ~StopOnLeave() {
                if (Converted.valid()) {
                    Shared.Stop();
                    Converted.wait();
                }
            }
        } stopOnLeave{shared, converted};
        for (;;) {
            // A conversion that ends before this sees its first report never calls progress.Begin.
            if (!shown && shared.Begun()) {
                progress.Begin(shared.Total());
                shown = true;
            }
            if (shown) {
                // A total of 0 is passed on as 1, so 0 of 0 becomes 0 of 1. After a stop the loop
                // still runs until the worker has ended.
                if (!progress.Advance(shared.Done(), std::max<int64_t>(shared.Total(), 1))) {
                    shared.Stop();
                }
            } else {
                // Events have to run here too, or a Cancel could not arrive before the first
                // report.
                screen.DoEvents();
                if (screen.Cancelled()) {
                    shared.Stop();
                }
            }
            // The wait also paces the loop, and it returns early when the worker finishes.
            if (converted.wait_for(EventPass) == std::future_status::ready) {
                break;
            }
        }
        // Rethrows what the conversion threw, for the guard.
        const MediaOutcome outcome = converted.get();
        progress.Finish();
        return FromMedia(outcome, block);
    });
}

} // namespace korvex
