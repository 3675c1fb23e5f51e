#pragma once

#include "format/BlockTables.h"
#include "media/MediaOutcome.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korvex {
class ArchiveFile;
}

namespace korvex::media {

// Converts the pictures, palettes and sounds among a batch's blocks on
// several threads ahead of the one that writes them, which takes each
// block's converted bytes in the batch's order. Only a few blocks are
// converted ahead of the one taken last (the window), and a block whose
// converted bytes could be large (a picture of more than a few million
// pixels, any sound) or that is a video is left to the writer, so memory
// stays small whatever the batch holds.
class ConversionsAhead {
public:
    struct Job {
        int32_t Block = 0;
        std::string Name; // the block's name, for its identity
    };

    // archive and tables stay open and unchanged while this lives.
    ConversionsAhead(const ArchiveFile& archive, const BlockTables& tables, std::vector<Job> jobs,
                     int threads, std::size_t window);
    // Stops the threads after the blocks at hand; what they made is dropped.
    ~ConversionsAhead();
    ConversionsAhead(const ConversionsAhead&) = delete;
    ConversionsAhead& operator=(const ConversionsAhead&) = delete;

    // Job index's conversion: true with its outcome and, when done, its
    // bytes; false when it was left to the caller. The indices taken only
    // grow; the jobs passed over are dropped.
    bool Take(std::size_t index, MediaOutcome& outcome, std::string& converted);

    // The most pixels of a picture converted ahead.
    static constexpr int64_t MaxAheadPixels = 4LL * 1024 * 1024;

private:
    struct Result {
        bool Made = false;
        MediaOutcome Outcome;
        std::string Converted;
    };

    void Work();
    Result Convert(const Job& job);

    const ArchiveFile& archive_;
    const BlockTables& tables_;
    const std::vector<Job> jobs_;
    const std::size_t window_;
    std::mutex mutex_;
    std::mutex archiveMutex_;       // around the reads of archive_ and tables_
    std::condition_variable work_;  // the window moved, or stop
    std::condition_variable ready_; // a conversion was made
    std::map<std::size_t, Result> results_;
    std::size_t next_ = 0;     // the next job a thread starts
    std::size_t consumed_ = 0; // the jobs before it are taken or passed over
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace korvex::media
