#pragma once

#include "format/BlockTables.h"
#include "operations/search/SearchPattern.h"
#include "ui/list/SearchResultModel.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korvex {

// One "Find in blocks" search on a thread of its own: ArchiveSearch over
// the chosen blocks of a copy of the tables, its matches put into a locked
// queue the window empties from a timer, so the window never waits for the
// search. Stop asks the search to end at its next block and the window
// stops taking results at once; the thread is joined when it has ended, at
// the latest when the run is destroyed.
class SearchRun {
public:
    struct Taken {
        std::vector<SearchResultModel::Row> rows;
        // The damaged blocks' descriptions ("Block 7: ..."), in block order.
        std::vector<std::string> errors;
        int32_t searched = 0; // blocks handed over so far
        int64_t matches = 0;  // matches handed over so far
        bool finished = false;
    };

    SearchRun(std::shared_ptr<const BlockTables> tables, std::vector<int32_t> blocks,
              SearchPattern pattern);
    ~SearchRun();
    SearchRun(const SearchRun&) = delete;
    SearchRun& operator=(const SearchRun&) = delete;

    void Start();
    void Stop();
    bool Stopped() const { return stop_.load(); }
    int32_t Total() const { return static_cast<int32_t>(blocks_.size()); }
    // Moves what was found since the last call into taken (rows and errors
    // appended, the counts set).
    void Take(Taken& taken);

private:
    std::shared_ptr<const BlockTables> tables_;
    std::vector<int32_t> blocks_;
    SearchPattern pattern_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<SearchResultModel::Row> rows_;
    std::vector<std::string> errors_;
    int32_t searched_ = 0;
    int64_t matches_ = 0;
    bool finished_ = false;
    std::thread thread_;
};

} // namespace korvex
