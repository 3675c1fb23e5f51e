#include "operations/search/ArchiveSearch.h"

#include "operations/search/BlockSearch.h"

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sched.h>
#include <thread>

namespace korvex {

namespace {

// One thread's archive and search; the archive is opened on first use.
struct Worker {
    explicit Worker(const SearchPattern& pattern) : search(pattern) {}

    BlockMatches Search(const BlockTables& tables, int32_t block, const ArchiveSearch::Settings& s,
                        int64_t from = 0, int64_t to = -1) {
        if (!archive.IsOpen() && !archive.Open(tables.ArchivePath, openError)) {
            BlockMatches failed;
            failed.Block = block;
            failed.Error = openError.Text;
            return failed;
        }
        return search.Run(archive, tables, block, s.perBlockLimit, s.context, from, to);
    }

    ArchiveFile archive;
    FileError openError;
    BlockSearch search;
};

int64_t DataSize(const BlockTables& tables, int32_t block) {
    return tables.HasBlock(block) ? std::max<int32_t>(tables.RangeOf(block).Size, 0) : 0;
}

// The stretch length when blocks may be cut, else 0.
int64_t StretchFor(const SearchPattern& pattern, const ArchiveSearch::Settings& settings) {
    if (settings.perBlockLimit != 0 || !pattern.Splittable()) {
        return 0;
    }
    return settings.stretchBytes > 0 ? settings.stretchBytes : ArchiveSearch::StretchBytes;
}

// A piece of work: the block at index in the list, whole or one stretch of
// it, [from, to) of its data (to < 0: up to its end).
struct Piece {
    std::size_t index = 0;
    int64_t from = 0;
    int64_t to = -1;
    bool first = true; // the block's first piece
    bool last = true;  // the block's last piece
};

// The list of blocks cut into pieces, taken one after the other. Only a
// block whose data lies inside the archive's archiveSize bytes is cut: the
// search of a damaged one fails at once, and fails once.
class Pieces {
public:
    Pieces(const BlockTables& tables, const std::vector<int32_t>& blocks, int64_t stretch,
           int64_t archiveSize)
        : tables_(tables), blocks_(blocks), stretch_(stretch), archiveSize_(archiveSize) {}

    bool Next(Piece& piece) {
        if (index_ >= blocks_.size()) {
            return false;
        }
        piece.index = index_;
        piece.first = at_ == 0;
        piece.from = at_;
        if (stretch_ > 0 && DataSize(tables_, blocks_[index_]) - at_ > stretch_ &&
            tables_.RangeOf(blocks_[index_]).End <= archiveSize_) {
            piece.to = at_ + stretch_;
            piece.last = false;
            at_ += stretch_;
        } else {
            piece.to = -1;
            piece.last = true;
            at_ = 0;
            ++index_;
        }
        return true;
    }

private:
    const BlockTables& tables_;
    const std::vector<int32_t>& blocks_;
    int64_t stretch_;
    int64_t archiveSize_;
    std::size_t index_ = 0;
    int64_t at_ = 0; // where the next piece of the block at index_ starts
};

int ThreadsFor(const BlockTables& tables, const std::vector<int32_t>& blocks, int64_t stretch,
               const ArchiveSearch::Settings& settings) {
    if (settings.threads > 0) {
        return settings.threads;
    }
    int64_t bytes = 0;
    int64_t pieces = 0;
    for (const int32_t block : blocks) {
        const int64_t size = DataSize(tables, block);
        bytes += size;
        pieces += stretch > 0 && size > stretch ? (size + stretch - 1) / stretch : 1;
    }
    if (bytes < ArchiveSearch::ThreadedBytes || pieces < 2) {
        return 1;
    }
    return static_cast<int>(
        std::min<int64_t>({ArchiveSearch::Processors(), ArchiveSearch::MaxThreads, pieces}));
}

} // namespace

int ArchiveSearch::Processors() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        return std::max(1, CPU_COUNT(&allowed));
    }
    return static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
}

void ArchiveSearch::Run(const BlockTables& tables, const std::vector<int32_t>& blocks,
                        const SearchPattern& pattern, const Settings& settings,
                        const std::function<bool(BlockMatches&)>& each) {
    const int64_t stretch = StretchFor(pattern, settings);
    const int threads = ThreadsFor(tables, blocks, stretch, settings);
    const auto stopped = [&settings] { return settings.stop && settings.stop(); };
    if (threads == 1) {
        Worker worker(pattern);
        for (const int32_t block : blocks) {
            if (stopped()) {
                return;
            }
            BlockMatches matches = worker.Search(tables, block, settings);
            if (!each(matches)) {
                return;
            }
        }
        return;
    }

    // The results of the pieces from handed (the next to hand over) on, in
    // a ring of window slots; a thread takes the next piece only while it
    // lies inside the window. The thread that finishes the piece to hand
    // over next, when no other is handing over, hands over every result
    // that is ready in order, then searches on: no thread waits to be woken
    // for each piece. The pieces of one block are put together in pending
    // and handed over with its last.
    struct Slot {
        Piece piece;
        std::optional<BlockMatches> result;
    };
    const std::size_t window = static_cast<std::size_t>(threads) * WindowPerThread;
    std::vector<Slot> slots(window);
    std::error_code failed;
    const auto archiveSize = std::filesystem::file_size(tables.ArchivePath, failed);
    Pieces pieces(tables, blocks, stretch, failed ? 0 : static_cast<int64_t>(archiveSize));
    std::mutex lock;
    std::condition_variable room; // the window moved on, or the search ended
    int searchersWaiting = 0;
    std::size_t next = 0;   // the next piece to take
    std::size_t handed = 0; // the next piece to hand over
    bool exhausted = false; // every piece has been taken
    bool handing = false;   // a thread is handing over
    bool finished = false;  // stop taking pieces
    BlockMatches pending;   // the block whose pieces are being handed over
    // Matches held in the slots: past MaxHeldMatches no new piece is taken
    // while one taken before is still to be handed over, so pieces of very
    // many matches do not pile up.
    std::size_t heldMatches = 0;

    auto work = [&] {
        Worker worker(pattern);
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            while (!finished && !exhausted &&
                   (next >= handed + window || (heldMatches > MaxHeldMatches && next > handed))) {
                ++searchersWaiting;
                room.wait(held);
                --searchersWaiting;
            }
            Piece piece;
            if (finished || exhausted || !pieces.Next(piece)) {
                exhausted = true;
                return;
            }
            const std::size_t index = next++;
            held.unlock();
            BlockMatches matches =
                worker.Search(tables, blocks[piece.index], settings, piece.from, piece.to);
            held.lock();
            heldMatches += matches.Matches.size();
            slots[index % window].piece = piece;
            slots[index % window].result = std::move(matches);
            if (handing) {
                continue; // the thread handing over takes it in turn
            }
            handing = true;
            while (!finished && handed < next && slots[handed % window].result.has_value()) {
                Slot& slot = slots[handed % window];
                const Piece done = slot.piece; // the slot is free once handed moves on
                BlockMatches part = std::move(*slot.result);
                slot.result.reset();
                heldMatches -= part.Matches.size();
                ++handed;
                if (searchersWaiting > 0) {
                    room.notify_all();
                }
                if (done.first) {
                    pending = std::move(part);
                } else if (pending.Error.empty()) {
                    // A failed stretch fails the block, as a failed read
                    // fails the search of a whole block.
                    if (!part.Error.empty()) {
                        pending.Error = std::move(part.Error);
                        pending.Matches.clear();
                    } else {
                        pending.Matches.insert(pending.Matches.end(),
                                               std::make_move_iterator(part.Matches.begin()),
                                               std::make_move_iterator(part.Matches.end()));
                    }
                }
                if (!done.last) {
                    if (stopped()) {
                        finished = true;
                        room.notify_all();
                    }
                    continue;
                }
                BlockMatches ready = std::move(pending);
                pending = BlockMatches{};
                held.unlock();
                const bool more = each(ready) && !stopped();
                held.lock();
                if (!more) {
                    finished = true;
                    room.notify_all();
                }
            }
            handing = false;
            if (exhausted && handed == next) {
                finished = true;
                room.notify_all();
            }
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back(work);
    }
    for (std::thread& thread : pool) {
        thread.join();
    }
}

} // namespace korvex
