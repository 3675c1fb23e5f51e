#include "operations/batch/BatchWriters.h"

#include "operations/Guarded.h"
#include "operations/batch/BatchBlock.h"
#include "operations/extract/PendingExtraction.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace korvex {

namespace {

// What the writers and the calling thread know of one block, under the
// batch's lock.
struct Slot {
    std::vector<int64_t> pieces; // done of each piece copied, in order
    std::size_t reported = 0;    // pieces passed on to the progress
    bool copyEnded = false;      // no more pieces will come
    int verdict = 0;             // 0: waiting, 1: may be named, -1: abandoned
    bool finished = false;       // outcome and description are set
    int writer = 0;              // who writes it, to be woken alone
    BatchOutcome outcome = BatchOutcome::Failed;
    std::string description;
    std::string fileName; // the name written, or to be written
};

class Batch {
public:
    Batch(BatchPlan& plan, const BlockTables& tables, const OutputFolder& folder,
          int32_t bufferSize, OverwriteMode mode, int writers)
        : plan_(plan), tables_(tables), folder_(folder), bufferSize_(bufferSize), mode_(mode),
          items_(plan.Items()), wakes_(static_cast<std::size_t>(writers)),
          slots_(plan.Items().size()) {
        threads_.reserve(static_cast<std::size_t>(writers));
        for (int w = 0; w < writers; ++w) {
            try {
                threads_.emplace_back([this, w] { Write(w); });
            } catch (const std::system_error&) {
                // No more threads to be had: the ones started write it all.
                if (threads_.empty()) {
                    throw;
                }
                break;
            }
        }
    }
    ~Batch() { End(); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    void Report(Progress& progress, BatchWatcher* watcher, BatchSummary& summary,
                const BatchItem*& current);

private:
    // A writer's progress for one block: each piece is handed to the calling
    // thread; the copy goes on unless the batch stopped at or before it.
    class Share : public Progress {
    public:
        Share(Batch& batch, std::size_t index) : batch_(batch), index_(index) {}
        bool Advance(int64_t done, int64_t) override {
            {
                const std::lock_guard<std::mutex> lock(batch_.mutex_);
                batch_.slots_[index_].pieces.push_back(done);
            }
            batch_.reporterWake_.notify_one();
            return !batch_.StoppedAt(index_);
        }

    private:
        Batch& batch_;
        std::size_t index_;
    };

    bool StoppedAt(std::size_t index) const {
        return index >= stopAt_.load(std::memory_order_acquire);
    }
    // From now on no block at or after index is named (the lock is held).
    void StopAt(std::size_t index) {
        if (index < stopAt_.load(std::memory_order_relaxed)) {
            stopAt_.store(index, std::memory_order_release);
        }
        for (auto& wake : wakes_) {
            wake.notify_all();
        }
    }
    void Write(int writer);
    void WriteBlock(std::size_t index, ArchiveFile& archive);
    // Waits until the block may be named; false when it is to be abandoned.
    bool MayCommit(std::size_t index);
    // The item's FileName is set by the calling thread from fileName, so that
    // it reads the item while the writer may still be at it.
    void Finish(std::size_t index, BatchOutcome outcome, std::string description,
                const std::string& fileName);
    void End();

    BatchPlan& plan_;
    const BlockTables& tables_;
    const OutputFolder& folder_;
    const int32_t bufferSize_;
    const OverwriteMode mode_;
    std::vector<BatchItem>& items_;

    std::mutex mutex_;
    std::condition_variable reporterWake_;
    std::deque<std::condition_variable> wakes_; // one a writer
    std::vector<Slot> slots_;
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> stopAt_{std::numeric_limits<std::size_t>::max()};
    std::mutex names_; // the plan's names, claimed while files are named
    std::vector<std::thread> threads_;
};

void Batch::Write(int writer) {
    // Each writer reads with an archive of its own: its read-ahead serves the
    // small blocks it takes, which lie a few blocks apart.
    ArchiveFile archive;
    std::string ignored;
    if (archive.Open(tables_.ArchivePath, ignored)) {
        archive.ReadAheadData(true);
    }
    for (;;) {
        const std::size_t index = next_.fetch_add(1, std::memory_order_relaxed);
        if (index >= items_.size() || StoppedAt(index)) {
            return;
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            slots_[index].writer = writer;
        }
        try {
            WriteBlock(index, archive);
        } catch (const std::bad_alloc&) {
            Finish(index, BatchOutcome::Failed, NotEnoughMemory, items_[index].FileName);
        } catch (const std::exception& failure) {
            Finish(index, BatchOutcome::Failed, failure.what(), items_[index].FileName);
        } catch (...) {
            Finish(index, BatchOutcome::Failed, "An unknown failure occurred.",
                   items_[index].FileName);
        }
    }
}

void Batch::WriteBlock(std::size_t index, ArchiveFile& archive) {
    BatchItem& item = items_[index];
    ExtractTarget target = BatchBlock::Target(plan_, folder_, archive, item, mode_, &names_);
    Share share(*this, index);
    PendingExtraction pending(target);
    OperationOutcome extracted = pending.Outcome();
    if (pending.Write(item.BlockNumber, tables_, bufferSize_, share)) {
        extracted = pending.Finish(MayCommit(index));
    } else {
        extracted = pending.Outcome();
    }
    target.Name = pending.Target().Name;
    std::string description;
    const BatchOutcome outcome =
        BatchBlock::Classify(extracted, mode_, folder_, target.Name, description);
    Finish(index, outcome, std::move(description), target.Name);
}

bool Batch::MayCommit(std::size_t index) {
    std::unique_lock<std::mutex> lock(mutex_);
    Slot& slot = slots_[index];
    slot.copyEnded = true;
    reporterWake_.notify_one();
    wakes_[static_cast<std::size_t>(slot.writer)].wait(
        lock, [&] { return slot.verdict != 0 || StoppedAt(index); });
    return slot.verdict == 1;
}

void Batch::Finish(std::size_t index, BatchOutcome outcome, std::string description,
                   const std::string& fileName) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        Slot& slot = slots_[index];
        slot.fileName = fileName;
        slot.outcome = outcome;
        slot.description = std::move(description);
        slot.copyEnded = true;
        slot.finished = true;
    }
    reporterWake_.notify_one();
}

void Batch::End() {
    {
        // Nothing that has not been let through is named any more.
        const std::lock_guard<std::mutex> lock(mutex_);
        std::size_t approved = 0;
        while (approved < slots_.size() && slots_[approved].verdict == 1) {
            ++approved;
        }
        StopAt(approved);
    }
    for (std::thread& thread : threads_) {
        if (thread.joinable()) {
            thread.join();
        }
    }
}

void Batch::Report(Progress& progress, BatchWatcher* watcher, BatchSummary& summary,
                   const BatchItem*& current) {
    const std::size_t count = items_.size();
    int64_t bytesTotal = 0;
    for (const BatchItem& item : items_) {
        bytesTotal += BatchBlock::Weight(item);
    }
    // A batch of empty blocks counts by blocks.
    const bool byBlocks = bytesTotal == 0;
    const int64_t total = byBlocks ? static_cast<int64_t>(count) : bytesTotal;
    progress.Begin(total);

    std::size_t reported = 0; // the block whose progress is being reported
    std::size_t finished = 0; // the block whose outcome comes next
    int64_t bytesBefore = 0;
    bool stoppedInside = false; // stopped by a piece of the block at stopAt_
    std::size_t stopAt = std::numeric_limits<std::size_t>::max();

    std::unique_lock<std::mutex> lock(mutex_);
    bool started = false; // BlockStarted of the block reported was called
    for (;;) {
        bool moved = false;
        // The progress, block by block: it starts, each piece is passed on,
        // then the block is let through and, when it copied no piece, the
        // batch's own step follows.
        while (reported < count && reported < stopAt) {
            Slot& slot = slots_[reported];
            if (!started) {
                started = true;
                current = &items_[reported];
                if (watcher != nullptr) {
                    lock.unlock();
                    watcher->BlockStarted(items_[reported]);
                    lock.lock();
                }
                moved = true;
                continue;
            }
            if (slot.reported < slot.pieces.size()) {
                const int64_t done = bytesBefore + slot.pieces[slot.reported++];
                current = &items_[reported];
                lock.unlock();
                const bool go = progress.Advance(done, total);
                lock.lock();
                if (!go) {
                    stopAt = reported;
                    stoppedInside = true;
                    StopAt(stopAt);
                }
                moved = true;
                continue;
            }
            if (!slot.copyEnded) {
                break;
            }
            slot.verdict = 1;
            wakes_[static_cast<std::size_t>(slot.writer)].notify_all();
            const bool noPiece = slot.pieces.empty();
            bytesBefore += BatchBlock::Weight(items_[reported]);
            ++reported;
            started = false;
            moved = true;
            if (noPiece) {
                current = &items_[reported - 1];
                lock.unlock();
                const bool go = progress.Advance(
                    byBlocks ? static_cast<int64_t>(reported) : bytesBefore, total);
                lock.lock();
                if (!go) {
                    stopAt = reported;
                    StopAt(stopAt);
                }
            }
        }
        // The outcomes, block by block, as the writers finish them; a block
        // ends after its progress.
        bool over = false;
        while (!over) {
            if (finished >= count) {
                over = true;
                break;
            }
            Slot& slot = slots_[finished];
            if (finished >= stopAt) {
                // As the batch of one writer stops: the block whose piece
                // stopped it ends aborted; after a step nothing more starts.
                if (stoppedInside && !slot.finished) {
                    break; // its writer is still at it
                }
                summary.Aborted = true;
                if (stoppedInside) {
                    BatchItem& item = items_[finished];
                    item.FileName = slot.fileName;
                    current = &item;
                    if (watcher != nullptr) {
                        lock.unlock();
                        watcher->BlockFinished(item, BatchOutcome::Aborted, std::string());
                        lock.lock();
                    }
                }
                over = true;
                break;
            }
            if (!slot.finished || finished >= reported) {
                break;
            }
            BatchItem& item = items_[finished];
            // The writer is done with the block: its name is the batch's now.
            item.FileName = slot.fileName;
            const BatchOutcome outcome = slot.outcome;
            const std::string description = std::move(slot.description);
            current = &item;
            lock.unlock();
            BatchBlock::Count(summary, item, outcome, description);
            if (watcher != nullptr) {
                watcher->BlockFinished(item, outcome, description);
            }
            lock.lock();
            ++finished;
            moved = true;
        }
        if (over) {
            break;
        }
        if (!moved) {
            reporterWake_.wait(lock);
        }
    }
    current = nullptr;
}

} // namespace

bool BatchWriters::Walk(BatchPlan& plan, const BlockTables& tables, const OutputFolder& folder,
                        int32_t bufferSize, OverwriteMode mode, int writers, Progress& progress,
                        BatchWatcher* watcher, BatchSummary& summary, const BatchItem*& current) {
    if (mode == OverwriteMode::Rename) {
        // The names the batch of one writer would take, in block order.
        for (BatchItem& item : plan.Items()) {
            if (folder.Exists(item.FileName)) {
                item.FileName =
                    plan.Names().Claim(item.FileName, [&folder](const std::string& name) {
                        return folder.Exists(name);
                    });
            }
        }
    }
    Batch batch(plan, tables, folder, bufferSize, mode, writers);
    batch.Report(progress, watcher, summary, current);
    return true;
}

} // namespace korvex
