#pragma once

#include "format/BlockTables.h"
#include "operations/search/SearchMatch.h"
#include "operations/search/SearchPattern.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace korvex {

// Searches the chosen blocks of an archive and hands each block's matches
// over in block order, whatever order the threads finish them in. An
// archive of more than ThreadedBytes of data is searched by several
// threads, each with the archive open on its own, at most a window of
// pieces of work ahead of the one handed over last, so the results held
// never grow with the archive.
//
// A piece of work is a block, or a stretch of StretchBytes of a larger
// block where the pattern allows it (SearchPattern::Splittable and no limit
// per block), so that one large block does not leave the other threads
// idle: the stretches of a block are handed over together, as one block's
// matches in offset order, exactly as one thread searching the whole block
// finds them.
class ArchiveSearch {
public:
    struct Settings {
        // Matches per block at most (0: all); 1 for names only.
        int64_t perBlockLimit = 0;
        bool context = true;
        // 0: one per processor, at most MaxThreads.
        int threads = 0;
        // The bytes of a stretch of a large block (0: StretchBytes).
        int64_t stretchBytes = 0;
        // Asked between blocks; true stops the search.
        std::function<bool()> stop;
    };

    static constexpr int64_t ThreadedBytes = 8 * 1024 * 1024;
    static constexpr int MaxThreads = 8;
    // Long enough that taking and handing over a stretch costs little
    // beside searching it, short enough that a block of a few megabytes
    // keeps several threads busy.
    static constexpr int64_t StretchBytes = 1024 * 1024;
    // Pieces of work a thread may run ahead of the one handed over last:
    // enough that the threads never wait for the handing thread while it
    // waits for a processor.
    static constexpr std::size_t WindowPerThread = 64;
    // Matches the finished blocks may hold before the threads wait for
    // them to be handed over.
    static constexpr std::size_t MaxHeldMatches = 1 << 20;
    // The processors this process may run on (its affinity, as taskset
    // sets it), so that no more threads are started than can run.
    static int Processors();

    // Calls each with every block's matches, in the order of blocks, one
    // call at a time (from whichever searching thread is handing over);
    // each returns false to stop the search.
    static void Run(const BlockTables& tables, const std::vector<int32_t>& blocks,
                    const SearchPattern& pattern, const Settings& settings,
                    const std::function<bool(BlockMatches&)>& each);
};

} // namespace korvex
