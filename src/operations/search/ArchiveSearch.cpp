#include "operations/search/ArchiveSearch.h"

#include "operations/search/BlockSearch.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <sched.h>
#include <thread>

namespace korvex {

namespace {

// One thread's archive and search; the archive is opened on first use.
struct Worker {
    explicit Worker(const SearchPattern& pattern) : search(pattern) {}

    BlockMatches Search(const BlockTables& tables, int32_t block,
                        const ArchiveSearch::Settings& s) {
        if (!archive.IsOpen() && !archive.Open(tables.ArchivePath, openError)) {
            BlockMatches failed;
            failed.Block = block;
            failed.Error = openError.Text;
            return failed;
        }
        return search.Run(archive, tables, block, s.perBlockLimit, s.context);
    }

    ArchiveFile archive;
    FileError openError;
    BlockSearch search;
};

int ThreadsFor(const BlockTables& tables, const std::vector<int32_t>& blocks,
               const ArchiveSearch::Settings& settings) {
    if (settings.threads > 0) {
        return settings.threads;
    }
    int64_t bytes = 0;
    for (const int32_t block : blocks) {
        if (tables.HasBlock(block)) {
            bytes += std::max<int32_t>(tables.RangeOf(block).Size, 0);
        }
    }
    if (bytes < ArchiveSearch::ThreadedBytes || blocks.size() < 2) {
        return 1;
    }
    return std::min(
        {ArchiveSearch::Processors(), ArchiveSearch::MaxThreads, static_cast<int>(blocks.size())});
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
    const int threads = ThreadsFor(tables, blocks, settings);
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

    // The results of the blocks from handed (the next to hand over) on, in
    // a ring of window slots; a thread takes the next block only while it
    // lies inside the window. The thread that finishes the block to hand
    // over next, when no other is handing over, hands over every result
    // that is ready in order, then searches on: no thread waits to be woken
    // for each block.
    const std::size_t window = static_cast<std::size_t>(threads) * WindowPerThread;
    std::vector<std::optional<BlockMatches>> slots(window);
    std::mutex lock;
    std::condition_variable room; // the window moved on, or the search ended
    int searchersWaiting = 0;
    std::size_t next = 0;   // the next block to take
    std::size_t handed = 0; // the next block to hand over
    bool handing = false;   // a thread is handing over
    bool finished = false;  // stop taking blocks
    // Matches held in the slots: past MaxHeldMatches no new block is taken
    // while one taken before is still to be handed over, so blocks of
    // very many matches do not pile up.
    std::size_t heldMatches = 0;

    auto work = [&] {
        Worker worker(pattern);
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            while (!finished && next < blocks.size() &&
                   (next >= handed + window || (heldMatches > MaxHeldMatches && next > handed))) {
                ++searchersWaiting;
                room.wait(held);
                --searchersWaiting;
            }
            if (finished || next >= blocks.size()) {
                return;
            }
            const std::size_t index = next++;
            held.unlock();
            BlockMatches matches = worker.Search(tables, blocks[index], settings);
            held.lock();
            heldMatches += matches.Matches.size();
            slots[index % window] = std::move(matches);
            if (handing) {
                continue; // the thread handing over takes it in turn
            }
            handing = true;
            while (!finished && handed < blocks.size() && slots[handed % window].has_value()) {
                BlockMatches ready = std::move(*slots[handed % window]);
                slots[handed % window].reset();
                heldMatches -= ready.Matches.size();
                ++handed;
                if (searchersWaiting > 0) {
                    room.notify_all();
                }
                held.unlock();
                const bool more = each(ready) && !stopped();
                held.lock();
                if (!more) {
                    finished = true;
                    room.notify_all();
                }
            }
            handing = false;
            if (handed == blocks.size()) {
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
