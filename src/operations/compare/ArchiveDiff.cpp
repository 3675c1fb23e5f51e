/*
 * Compares two sides in three stages. Compare first pairs entries by key and settles the pairs
 * whose sizes differ or are zero, then has HashPairs read the rest, possibly on several threads
 * that share one counter. Last it turns the pairs and the unpaired entries into lines carrying
 * sort keys, sorts them and copies them to the result.
 */
#include "operations/compare/ArchiveDiff.h"

#include "operations/compare/EntryReader.h"
#include "operations/search/ArchiveSearch.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <string_view>
#include <thread>
#include <tuple>

namespace korvex {

namespace {

// Two matched entries, as indexes into the Entries of their sides. A non-empty error means that a
// read failed, and differs then says nothing about the bytes.
struct Pair {
    std::size_t old = 0;
    std::size_t neu = 0;
    bool needsHash = false;
    bool differs = false;
    std::string error;
};

// Hashes both entries of every pair that needs it.
void HashPairs(const DiffSide& oldSide, const DiffSide& newSide, std::vector<Pair*>& pairs,
               const std::function<bool()>& stop) {
    // Counting the old side is enough, because pairs sent here have equal sizes.
    int64_t bytes = 0;
    for (const Pair* pair : pairs) {
        bytes += std::max<int32_t>(oldSide.Entries[pair->old].Size, 0);
    }
    int threads = 1;
    if (bytes >= ArchiveDiff::ThreadedBytes && pairs.size() > 1) {
        threads = std::min({ArchiveSearch::Processors(), ArchiveDiff::MaxThreads,
                            static_cast<int>(pairs.size())});
    }
    // Each index is drawn by one thread, so a Pair is written without a lock. The callback stop
    // has no such protection: several threads may call it at the same moment.
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // A reader keeps a buffer and an open archive between calls, so threads cannot share one.
        EntryReader oldReader(oldSide);
        EntryReader newReader(newSide);
        for (std::size_t i = next++; i < pairs.size(); i = next++) {
            if (stop && stop()) {
                return;
            }
            Pair& pair = *pairs[i];
            EntryDigest a;
            EntryDigest b;
            if (!oldReader.Digest(oldSide.Entries[pair.old], a, pair.error) ||
                !newReader.Digest(newSide.Entries[pair.neu], b, pair.error)) {
                continue;
            }
            pair.differs = !(a == b);
        }
    };
    if (threads == 1) {
        work();
        return;
    }
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back(work);
    }
    for (std::thread& thread : pool) {
        thread.join();
    }
}

} // namespace

// The result's lines point into the Entries of both sides, which must therefore stay alive and
// unchanged for as long as the result is used.
DiffResult ArchiveDiff::Compare(const DiffSide& oldSide, const DiffSide& newSide,
                                const std::function<bool()>& stop) {
    DiffResult result;
    // The k-th entry of each key in NEW, in order.
    std::map<std::string_view, std::vector<std::size_t>> newByKey;
    for (std::size_t i = 0; i < newSide.Entries.size(); ++i) {
        newByKey[newSide.Entries[i].Key].push_back(i);
    }
    std::map<std::string_view, std::size_t> taken;
    // -1 marks an entry without a partner; other values are indexes into pairs.
    std::vector<long> pairOfOld(oldSide.Entries.size(), -1);
    std::vector<long> pairOfNew(newSide.Entries.size(), -1);
    std::vector<Pair> pairs;
    for (std::size_t i = 0; i < oldSide.Entries.size(); ++i) {
        const std::string_view key = oldSide.Entries[i].Key;
        const auto found = newByKey.find(key);
        // Counts the NEW entries of this key already given away. With three "A" in OLD and two in
        // NEW, the third finds k = 2, which is not below 2, and stays unpaired.
        std::size_t& k = taken[key];
        if (found == newByKey.end() || k >= found->second.size()) {
            continue;
        }
        const std::size_t j = found->second[k++];
        Pair pair;
        pair.old = i;
        pair.neu = j;
        const int32_t oldSize = std::max<int32_t>(oldSide.Entries[i].Size, 0);
        const int32_t newSize = std::max<int32_t>(newSide.Entries[j].Size, 0);
        // Negative sizes were raised to 0 above, so -1 and 0 count as equal, and two empty entries
        // are the same without a read.
        pair.differs = oldSize != newSize;
        pair.needsHash = !pair.differs && oldSize > 0;
        pairOfOld[i] = static_cast<long>(pairs.size());
        pairOfNew[j] = static_cast<long>(pairs.size());
        pairs.push_back(std::move(pair));
    }
    // Pointers into pairs are taken only now that it has stopped growing; an earlier push_back
    // could have moved its elements.
    std::vector<Pair*> toHash;
    for (Pair& pair : pairs) {
        if (pair.needsHash) {
            toHash.push_back(&pair);
        }
    }
    HashPairs(oldSide, newSide, toHash, stop);

    // Where each NEW entry stands in NEW's order. A folder has no order of
    // its own: its files paired with blocks follow the blocks, the others
    // come last in name order.
    std::vector<std::size_t> order(newSide.Entries.size());
    for (std::size_t j = 0; j < order.size(); ++j) {
        order[j] = j;
    }
    if (newSide.IsFolder) {
        // A paired file ranks by its OLD index and an unpaired one past all of those. The sort
        // must be stable, since unpaired files share one rank and have to keep their name order.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const auto rank = [&](std::size_t j) {
                return pairOfNew[j] < 0 ? oldSide.Entries.size() : pairs[pairOfNew[j]].old;
            };
            return rank(a) < rank(b);
        });
    }
    // The inverse of order: if order is {2, 0, 1}, position is {1, 2, 0}.
    std::vector<std::size_t> position(order.size());
    for (std::size_t p = 0; p < order.size(); ++p) {
        position[order[p]] = p;
    }

    // (position in NEW, 0 for NEW's own line or 1 for a removed one, OLD index)
    std::vector<std::tuple<std::size_t, int, std::size_t, DiffLine>> lines;
    std::size_t lastPosition = 0;
    bool anyBefore = false;
    for (std::size_t i = 0; i < oldSide.Entries.size(); ++i) {
        // A removed entry is anchored to the partner of the last paired OLD entry. With A, B, C in
        // OLD and A, C in NEW, B gets (0, 1, 1) and sorts between A at (0, 0, 0) and C at position
        // 1.
        if (pairOfOld[i] >= 0) {
            lastPosition = position[pairs[pairOfOld[i]].neu];
            anyBefore = true;
            continue;
        }
        // Before every NEW line when no OLD entry before it was paired.
        lines.emplace_back(anyBefore ? lastPosition : 0, anyBefore ? 1 : -1, i,
                           DiffLine{DiffLine::Kind::Removed, &oldSide.Entries[i], nullptr});
        ++result.Removed;
    }
    for (std::size_t j = 0; j < newSide.Entries.size(); ++j) {
        const DiffEntry* neu = &newSide.Entries[j];
        if (pairOfNew[j] < 0) {
            lines.emplace_back(position[j], 0, 0, DiffLine{DiffLine::Kind::Added, nullptr, neu});
            ++result.Added;
            continue;
        }
        const Pair& pair = pairs[pairOfNew[j]];
        const DiffEntry* old = &oldSide.Entries[pair.old];
        // Errors come first because a failed pair still has differs at false and would otherwise
        // count as the same.
        if (!pair.error.empty()) {
            result.Errors.push_back(pair.error);
        } else if (pair.differs) {
            lines.emplace_back(position[j], 0, 0, DiffLine{DiffLine::Kind::Changed, old, neu});
            ++result.Changed;
        } else {
            ++result.Same;
            if (!oldSide.IsFolder && !newSide.IsFolder && old->Block != neu->Block) {
                lines.emplace_back(position[j], 0, 0, DiffLine{DiffLine::Kind::Moved, old, neu});
                ++result.Moved;
            }
        }
    }
    // DiffLine has no ordering, so only the first three fields are compared. They are unique to
    // each line, so the result does not depend on how the sort treats ties.
    std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a), std::get<2>(a)) <
               std::tie(std::get<0>(b), std::get<1>(b), std::get<2>(b));
    });
    for (auto& line : lines) {
        result.Lines.push_back(std::get<3>(line));
    }
    return result;
}

} // namespace korvex
