#include "operations/batch/BatchWriters.h"

#include "operations/Guarded.h"
#include "operations/batch/BatchBlock.h"
#include "operations/extract/PendingExtraction.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace korvex {

namespace {

// A writer takes a run of blocks that follow each other in the archive (so
// its read-ahead serves them), at most RunBlocks of them and about RunBytes.
constexpr std::size_t RunBlocks = 32;
constexpr int64_t RunBytes = ArchiveFile::ReadAheadLimit;
// The complete files a writer keeps unnamed at once, waiting to be let
// through: one descriptor each. They let a writer go on while one that the
// scheduler or the file system holds up is behind: the more, the less the
// writers wait for each other (on ext4, 2.4 s for 100,000 small files with
// 224, 2.5 to 3.7 s with 128, 3.5 to 4.9 s with 64). At most half the
// descriptors the process may open are taken.
constexpr std::size_t MostPendingLimit = 224;
constexpr std::size_t LeastPending = 8;

std::size_t MostPendingFor(int writers) {
    const auto count = static_cast<std::size_t>(std::max(writers, 1));
    struct rlimit limit {};
    std::size_t budget = 1024;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        budget = limit.rlim_cur == RLIM_INFINITY ? 2 * MostPendingLimit * count
                                                 : static_cast<std::size_t>(limit.rlim_cur);
    }
    return std::clamp(budget / 2 / count, LeastPending, MostPendingLimit);
}

constexpr std::size_t None = std::numeric_limits<std::size_t>::max();

// The blocks between the oldest whose outcome is not yet passed on and the
// newest a writer may start: their slots are reused, so a batch of millions
// of blocks keeps a few megabytes, not a slot each.
constexpr std::size_t RingSize = 16384;

// The names in the folder (one pass over it, instead of a look-up for each
// new file); false when it cannot be read.
bool ListFolder(const OutputFolder& folder, std::unordered_set<std::string>& names) {
    const int descriptor = ::openat(folder.Descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    DIR* entries = ::fdopendir(descriptor);
    if (entries == nullptr) {
        ::close(descriptor);
        return false;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(entries)) {
        names.insert(entry->d_name);
    }
    const bool read = errno == 0;
    ::closedir(entries);
    return read;
}

// One block, as its writer hands it to the calling thread. The writer sets
// the fields, then state (release); the calling thread reads state
// (acquire), then the fields.
struct Slot {
    enum : int { Writing = 0, Written = 1, Finished = 2 };
    std::atomic<int> state{Writing};
    std::atomic<int32_t> pieces{0}; // pieces copied so far
    int64_t first = 0;              // done of the first piece
    std::vector<int64_t> more;      // done of the later ones, under Batch::piecesLock_
    BatchOutcome outcome = BatchOutcome::Failed;
    std::string description;
    std::string fileName; // the name written
};

class Batch {
public:
    // listed: the folder's names before the batch, when they could be read;
    // renamed: the names blocks take instead of their planned ones, by index.
    Batch(BatchPlan& plan, const BlockTables& tables, const OutputFolder& folder,
          int32_t bufferSize, OverwriteMode mode, const std::unordered_set<std::string>* listed,
          const std::unordered_map<std::size_t, std::string>& renamed)
        : plan_(plan), tables_(tables), folder_(folder), bufferSize_(bufferSize), mode_(mode),
          listed_(listed), renamed_(renamed), items_(plan.Items()),
          slots_(std::min(plan.Items().size(), RingSize)) {
        int64_t bytes = 0;
        runs_.push_back(0);
        for (std::size_t i = 0; i < items_.size(); ++i) {
            bytes += BatchBlock::Weight(items_[i]);
            if (i + 1 - runs_.back() >= RunBlocks || bytes >= RunBytes) {
                runs_.push_back(i + 1);
                bytes = 0;
            }
        }
        if (runs_.back() != items_.size()) {
            runs_.push_back(items_.size());
        }
    }
    ~Batch() { End(); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // Starts writers - 1 threads and writes with the calling thread too, which
    // alone reports.
    void Run(int writers, Progress& progress, BatchWatcher* watcher, BatchSummary& summary,
             const BatchItem*& current);

private:
    struct Pending {
        std::size_t index;
        std::unique_ptr<PendingExtraction> extraction;
    };
    // What one writer keeps: its archive and the files waiting for a name.
    struct Writer {
        ArchiveFile archive;
        std::deque<Pending> pending;
        bool reports = false; // the calling thread
    };

    // A writer's progress for one block: each piece is handed over, and the
    // writer's earlier files whose turn has come are named meanwhile (a long
    // copy does not hold them back); the copy goes on unless the batch
    // stopped at or before the block.
    class Share : public Progress {
    public:
        Share(Batch& batch, std::size_t index, Writer& writer)
            : batch_(batch), index_(index), writer_(writer) {}
        bool Advance(int64_t done, int64_t) override {
            batch_.Piece(index_, done);
            if (writer_.reports) {
                batch_.Report();
            }
            batch_.NameDecided(writer_);
            return !batch_.StoppedAt(index_);
        }

    private:
        Batch& batch_;
        std::size_t index_;
        Writer& writer_;
    };

    Slot& SlotOf(std::size_t index) { return slots_[index % RingSize]; }
    // Waits until index's slot is free: the block RingSize before it has
    // been passed on. The writer names its files meanwhile.
    void WaitForRoom(Writer& writer, std::size_t index);

    bool StoppedAt(std::size_t index) const {
        return index >= stopAt_.load(std::memory_order_acquire);
    }
    bool Decided(std::size_t index) const {
        return index < approved_.load(std::memory_order_acquire) || StoppedAt(index);
    }
    // From now on no block at or after index is named.
    void StopAt(std::size_t index);
    void Changed() {
        events_.fetch_add(1, std::memory_order_release);
        events_.notify_one();
    }

    void Work(Writer& writer);
    void WriteBlock(Writer& writer, std::size_t index);
    // Names or abandons the writer's files whose turn has been decided.
    void NameDecided(Writer& writer);
    // Waits until the writer's oldest unnamed file is decided; the calling
    // thread reports meanwhile.
    void WaitForFront(Writer& writer);
    void Finish(std::size_t index, BatchOutcome outcome, std::string description,
                const std::string& fileName);
    void Piece(std::size_t index, int64_t done);
    int64_t PieceDone(Slot& slot, int32_t piece);

    // The calling thread's part: passes on what the writers have done, in
    // block order, as far as they have got.
    void Report();
    bool Over() const { return over_; }
    void End();

    BatchPlan& plan_;
    const BlockTables& tables_;
    const OutputFolder& folder_;
    const int32_t bufferSize_;
    const OverwriteMode mode_;
    const std::unordered_set<std::string>* listed_;
    const std::unordered_map<std::size_t, std::string>& renamed_;
    std::vector<BatchItem>& items_;
    std::vector<Slot> slots_;
    std::vector<std::size_t> runs_; // where each run begins; the last: the end

    std::size_t mostPending_ = LeastPending;
    std::atomic<std::size_t> nextRun_{0};
    // The block whose outcome is passed on next (Report's finished_).
    std::atomic<std::size_t> passedOn_{0};
    // Blocks [0, approved_) may be named; none at or after stopAt_ is.
    std::atomic<std::size_t> approved_{0};
    std::atomic<std::size_t> stopAt_{None};
    // Bumped when approved_ or stopAt_ moves: writers wait on it.
    std::atomic<uint32_t> verdicts_{0};
    // Bumped when a writer copied a piece or finished a block: the calling
    // thread waits on it.
    std::atomic<uint32_t> events_{0};
    std::mutex piecesLock_;
    std::mutex names_; // the plan's names, claimed while files are named
    std::vector<std::thread> threads_;

    // The calling thread's own state (Report).
    Progress* progress_ = nullptr;
    BatchWatcher* watcher_ = nullptr;
    BatchSummary* summary_ = nullptr;
    const BatchItem** current_ = nullptr;
    bool reporting_ = false;
    int64_t total_ = 0;
    bool byBlocks_ = false;
    std::size_t reported_ = 0; // the block whose progress is being passed on
    bool started_ = false;     // BlockStarted of it was called
    int32_t piecesReported_ = 0;
    int64_t bytesBefore_ = 0;
    std::size_t finished_ = 0; // the block whose outcome comes next
    std::size_t stopped_ = None;
    bool stoppedInside_ = false; // stopped by a piece of the block at stopped_
    bool over_ = false;
};

void Batch::StopAt(std::size_t index) {
    std::size_t now = stopAt_.load(std::memory_order_relaxed);
    while (index < now && !stopAt_.compare_exchange_weak(now, index, std::memory_order_acq_rel)) {
    }
    verdicts_.fetch_add(1, std::memory_order_release);
    verdicts_.notify_all();
}

void Batch::Run(int writers, Progress& progress, BatchWatcher* watcher, BatchSummary& summary,
                const BatchItem*& current) {
    progress_ = &progress;
    watcher_ = watcher;
    summary_ = &summary;
    current_ = &current;
    int64_t bytesTotal = 0;
    for (const BatchItem& item : items_) {
        bytesTotal += BatchBlock::Weight(item);
    }
    // A batch of empty blocks counts by blocks.
    byBlocks_ = bytesTotal == 0;
    total_ = byBlocks_ ? static_cast<int64_t>(items_.size()) : bytesTotal;
    progress.Begin(total_);
    mostPending_ = MostPendingFor(writers);

    threads_.reserve(static_cast<std::size_t>(writers - 1));
    for (int w = 1; w < writers; ++w) {
        try {
            threads_.emplace_back([this] {
                Writer writer;
                Work(writer);
            });
        } catch (const std::system_error&) {
            break; // no more threads to be had: the ones started write it all
        }
    }
    Writer own;
    own.reports = true;
    Work(own);
    // The others' last blocks.
    while (!Over()) {
        const uint32_t seen = events_.load(std::memory_order_acquire);
        Report();
        if (Over()) {
            break;
        }
        events_.wait(seen, std::memory_order_acquire);
    }
    *current_ = nullptr;
}

void Batch::Work(Writer& writer) {
    // Each writer reads with an archive of its own.
    FileError ignored;
    if (writer.archive.Open(tables_.ArchivePath, ignored)) {
        writer.archive.ReadAheadData(true, static_cast<int32_t>(RunBytes));
    }
    for (bool going = true; going;) {
        const std::size_t run = nextRun_.fetch_add(1, std::memory_order_relaxed);
        if (run + 1 >= runs_.size()) {
            break;
        }
        for (std::size_t index = runs_[run]; index < runs_[run + 1]; ++index) {
            if (StoppedAt(index)) {
                going = false; // nothing after the stop is started
                break;
            }
            WaitForRoom(writer, index);
            if (StoppedAt(index)) {
                going = false;
                break;
            }
            WriteBlock(writer, index);
            if (writer.reports) {
                Report();
            }
            NameDecided(writer);
            while (writer.pending.size() >= mostPending_) {
                WaitForFront(writer);
                NameDecided(writer);
            }
        }
    }
    while (!writer.pending.empty()) {
        WaitForFront(writer);
        NameDecided(writer);
    }
}

void Batch::WriteBlock(Writer& writer, std::size_t index) {
    const BatchItem& item = items_[index];
    try {
        ExtractTarget target =
            BatchBlock::Target(plan_, folder_, writer.archive, item, mode_, &names_);
        if (const auto found = renamed_.find(index); found != renamed_.end()) {
            target.Name = found->second;
        }
        target.KnownFree = listed_ != nullptr && mode_ != OverwriteMode::Always &&
                           listed_->count(target.Name) == 0;
        auto extraction = std::make_unique<PendingExtraction>(std::move(target));
        Share share(*this, index, writer);
        if (extraction->Write(item.BlockNumber, tables_, bufferSize_, share)) {
            SlotOf(index).state.store(Slot::Written, std::memory_order_release);
            Changed();
            writer.pending.push_back({index, std::move(extraction)});
            return;
        }
        std::string description;
        const BatchOutcome outcome = BatchBlock::Classify(extraction->Outcome(), mode_, folder_,
                                                          extraction->Target().Name, description);
        Finish(index, outcome, std::move(description), extraction->Target().Name);
    } catch (const std::bad_alloc&) {
        Finish(index, BatchOutcome::Failed, NotEnoughMemory, item.FileName);
    } catch (const std::exception& failure) {
        Finish(index, BatchOutcome::Failed, failure.what(), item.FileName);
    }
}

void Batch::NameDecided(Writer& writer) {
    while (!writer.pending.empty() && Decided(writer.pending.front().index)) {
        Pending pending = std::move(writer.pending.front());
        writer.pending.pop_front();
        const std::size_t index = pending.index;
        const bool let = index < approved_.load(std::memory_order_acquire);
        try {
            const OperationOutcome named = pending.extraction->Finish(let);
            std::string description;
            const BatchOutcome outcome = BatchBlock::Classify(
                named, mode_, folder_, pending.extraction->Target().Name, description);
            Finish(index, outcome, std::move(description), pending.extraction->Target().Name);
        } catch (const std::bad_alloc&) {
            Finish(index, BatchOutcome::Failed, NotEnoughMemory, items_[index].FileName);
        } catch (const std::exception& failure) {
            Finish(index, BatchOutcome::Failed, failure.what(), items_[index].FileName);
        }
    }
}

void Batch::WaitForRoom(Writer& writer, std::size_t index) {
    const auto roomy = [&] {
        return index < passedOn_.load(std::memory_order_acquire) + RingSize || StoppedAt(index);
    };
    while (!roomy()) {
        NameDecided(writer);
        if (writer.reports) {
            const uint32_t seen = events_.load(std::memory_order_acquire);
            Report();
            if (!roomy()) {
                events_.wait(seen, std::memory_order_acquire);
            }
        } else {
            const uint32_t seen = verdicts_.load(std::memory_order_acquire);
            if (!roomy()) {
                verdicts_.wait(seen, std::memory_order_acquire);
            }
        }
    }
}

void Batch::WaitForFront(Writer& writer) {
    const std::size_t front = writer.pending.front().index;
    while (!Decided(front)) {
        if (writer.reports) {
            const uint32_t seen = events_.load(std::memory_order_acquire);
            Report();
            if (!Decided(front)) {
                events_.wait(seen, std::memory_order_acquire);
            }
        } else {
            const uint32_t seen = verdicts_.load(std::memory_order_acquire);
            if (!Decided(front)) {
                verdicts_.wait(seen, std::memory_order_acquire);
            }
        }
    }
}

void Batch::Finish(std::size_t index, BatchOutcome outcome, std::string description,
                   const std::string& fileName) {
    Slot& slot = SlotOf(index);
    slot.outcome = outcome;
    slot.description = std::move(description);
    slot.fileName = fileName;
    slot.state.store(Slot::Finished, std::memory_order_release);
    Changed();
}

void Batch::Piece(std::size_t index, int64_t done) {
    Slot& slot = SlotOf(index);
    const int32_t count = slot.pieces.load(std::memory_order_relaxed);
    if (count == 0) {
        slot.first = done;
    } else {
        const std::lock_guard<std::mutex> lock(piecesLock_);
        slot.more.push_back(done);
    }
    slot.pieces.store(count + 1, std::memory_order_release);
    Changed();
}

int64_t Batch::PieceDone(Slot& slot, int32_t piece) {
    if (piece == 0) {
        return slot.first;
    }
    const std::lock_guard<std::mutex> lock(piecesLock_);
    return slot.more[static_cast<std::size_t>(piece) - 1];
}

void Batch::Report() {
    if (reporting_ || over_) {
        return; // a piece of the calling thread's own block, within Report's progress
    }
    reporting_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{reporting_};
    const std::size_t count = items_.size();
    const std::size_t approvedBefore = reported_;
    const std::size_t passedBefore = finished_;
    // The progress, block by block: it starts, each piece is passed on, then
    // the block is let through and, when it copied no piece, the batch's own
    // step follows.
    while (reported_ < count && reported_ < stopped_ && reported_ < finished_ + RingSize) {
        Slot& slot = SlotOf(reported_);
        BatchItem& item = items_[reported_];
        if (!started_) {
            started_ = true;
            *current_ = &item;
            if (watcher_ != nullptr) {
                watcher_->BlockStarted(item);
            }
        }
        // The state first: once the copy has ended, every piece is in.
        const bool ended = slot.state.load(std::memory_order_acquire) != Slot::Writing;
        if (piecesReported_ < slot.pieces.load(std::memory_order_acquire)) {
            const int64_t piece = bytesBefore_ + PieceDone(slot, piecesReported_++);
            *current_ = &item;
            if (!progress_->Advance(piece, total_)) {
                stopped_ = reported_;
                stoppedInside_ = true;
                StopAt(stopped_);
            }
            continue;
        }
        if (!ended) {
            break;
        }
        const bool noPiece = piecesReported_ == 0;
        bytesBefore_ += BatchBlock::Weight(item);
        ++reported_;
        started_ = false;
        piecesReported_ = 0;
        if (noPiece) {
            *current_ = &item;
            if (!progress_->Advance(byBlocks_ ? static_cast<int64_t>(reported_) : bytesBefore_,
                                    total_)) {
                stopped_ = reported_;
            }
        }
    }
    if (reported_ != approvedBefore || stopped_ != None) {
        approved_.store(std::min(reported_, stopped_), std::memory_order_release);
        if (stopped_ != None) {
            StopAt(stopped_);
        } else {
            verdicts_.fetch_add(1, std::memory_order_release);
            verdicts_.notify_all();
        }
    }
    // The outcomes, block by block, as the writers finish them; a block ends
    // after its progress.
    while (!over_) {
        if (finished_ >= count) {
            over_ = true;
            break;
        }
        Slot& slot = SlotOf(finished_);
        const bool isFinished = slot.state.load(std::memory_order_acquire) == Slot::Finished;
        BatchItem& item = items_[finished_];
        if (finished_ >= stopped_) {
            // As the batch of one writer stops: the block whose piece
            // stopped it ends aborted; after a step nothing more starts.
            if (stoppedInside_ && !isFinished) {
                break; // its writer is still at it
            }
            summary_->Aborted = true;
            over_ = true;
            if (stoppedInside_) {
                item.FileName = slot.fileName;
                *current_ = &item;
                if (watcher_ != nullptr) {
                    watcher_->BlockFinished(item, BatchOutcome::Aborted, std::string());
                }
            }
            break;
        }
        if (!isFinished || finished_ >= reported_) {
            break;
        }
        // The writer is done with the block: its name is the batch's now.
        item.FileName = slot.fileName;
        *current_ = &item;
        BatchBlock::Count(*summary_, item, slot.outcome, slot.description);
        if (watcher_ != nullptr) {
            watcher_->BlockFinished(item, slot.outcome, slot.description);
        }
        // The slot is free for the block RingSize later.
        slot.pieces.store(0, std::memory_order_relaxed);
        slot.more.clear();
        slot.description.clear();
        slot.fileName.clear();
        slot.state.store(Slot::Writing, std::memory_order_relaxed);
        ++finished_;
    }
    if (finished_ != passedBefore) {
        passedOn_.store(finished_, std::memory_order_release);
        verdicts_.fetch_add(1, std::memory_order_release);
        verdicts_.notify_all();
    }
}

void Batch::End() {
    // Nothing that has not been let through is named any more.
    StopAt(approved_.load(std::memory_order_acquire));
    for (std::thread& thread : threads_) {
        if (thread.joinable()) {
            thread.join();
        }
    }
}

} // namespace

bool BatchWriters::Walk(BatchPlan& plan, const BlockTables& tables, const OutputFolder& folder,
                        int32_t bufferSize, OverwriteMode mode, int writers, Progress& progress,
                        BatchWatcher* watcher, BatchSummary& summary, const BatchItem*& current) {
    std::unordered_set<std::string> listed;
    const bool isListed = mode != OverwriteMode::Always && ListFolder(folder, listed);
    const auto exists = [&](const std::string& name) {
        return isListed ? listed.count(name) != 0 : folder.Exists(name);
    };
    // With Rename, the names the batch of one writer would take, in block
    // order; a block's item gets its name once its outcome is passed on.
    std::unordered_map<std::size_t, std::string> renamed;
    if (mode == OverwriteMode::Rename) {
        const std::vector<BatchItem>& items = plan.Items();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (exists(items[i].FileName)) {
                renamed.emplace(i, plan.Names().Claim(items[i].FileName, exists));
            }
        }
    }
    Batch batch(plan, tables, folder, bufferSize, mode, isListed ? &listed : nullptr, renamed);
    batch.Run(writers, progress, watcher, summary, current);
    return true;
}

} // namespace korvex
