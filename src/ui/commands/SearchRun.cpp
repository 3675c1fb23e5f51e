/*
 * Runs the block search on a worker thread that fills rows, errors and counters under one mutex,
 * while the caller drains them with repeated calls to Take. The stop flag is atomic, so Stop needs
 * no lock and the search can poll it between results.
 */
#include "ui/commands/SearchRun.h"

#include "operations/search/ArchiveSearch.h"

#include <exception>

namespace korvex {

SearchRun::SearchRun(std::shared_ptr<const BlockTables> tables, std::vector<int32_t> blocks,
                     SearchPattern pattern)
    : tables_(std::move(tables)), blocks_(std::move(blocks)), pattern_(std::move(pattern)) {}

// The worker uses this object's members, so it must have ended before they are destroyed. Without
// a Start there is nothing to join.
SearchRun::~SearchRun() {
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
}

void SearchRun::Start() {
    thread_ = std::thread([this] {
        ArchiveSearch::Settings settings;
        settings.context = true;
        settings.stop = [this] { return stop_.load(); };
        try {
            ArchiveSearch::Run(*tables_, blocks_, pattern_, settings, [this](BlockMatches& found) {
                std::lock_guard<std::mutex> lock(mutex_);
                for (SearchMatch& match : found.Matches) {
                    rows_.push_back({found.Block, match.Offset, match.Length,
                                     std::move(match.Context), match.Before});
                }
                matches_ += static_cast<int64_t>(found.Matches.size());
                if (!found.Error.empty()) {
                    errors_.push_back(std::move(found.Error));
                }
                ++searched_;
                return !stop_.load();
            });
        } catch (const std::exception& failure) {
            std::lock_guard<std::mutex> lock(mutex_);
            errors_.push_back(std::string("The search failed: ") + failure.what());
        }
        // Set under the same lock and after the last result or error is queued, so a Take that
        // reports finished has also handed over everything.
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
    });
}

void SearchRun::Stop() {
    stop_ = true;
}

void SearchRun::Take(Taken& taken) {
    std::lock_guard<std::mutex> lock(mutex_);
    // With an empty target the whole vector changes hands, which keeps the lock short however many
    // rows wait.
    if (taken.rows.empty()) {
        taken.rows.swap(rows_);
    } else {
        taken.rows.insert(taken.rows.end(), std::make_move_iterator(rows_.begin()),
                          std::make_move_iterator(rows_.end()));
        rows_.clear();
    }
    taken.errors.insert(taken.errors.end(), std::make_move_iterator(errors_.begin()),
                        std::make_move_iterator(errors_.end()));
    errors_.clear();
    // Running totals, not increments: after blocks with 3 and 2 matches, matches is 5 even if the
    // first 3 rows were taken earlier.
    taken.searched = searched_;
    taken.matches = matches_;
    taken.finished = finished_;
}

} // namespace korvex
