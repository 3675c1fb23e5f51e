/*
 * Runs a pool of threads that convert small blocks to PNG before the writer asks for them. Each
 * thread claims the next job index inside a window that starts at consumed_, converts it without
 * holding the main lock, and files the result by index. Take moves the window forward and waits
 * for its own index, so results leave in order however the threads finish. A job that is not
 * converted here still gets a result, with Made unset, which tells the caller to do it.
 */
#include "media/convert/ConversionsAhead.h"

#include "format/ArchiveFile.h"
#include "media/BlockBytes.h"
#include "media/convert/BlockConverter.h"
#include "media/identify/MediaIdentity.h"

#include <algorithm>

namespace korvex::media {

ConversionsAhead::ConversionsAhead(const ArchiveFile& archive, const BlockTables& tables,
                                   std::vector<Job> jobs, int threads, std::size_t window)
    : archive_(archive), tables_(tables), jobs_(std::move(jobs)),
      window_(std::max<std::size_t>(1, window)) {
    const int count = std::max(1, threads);
    for (int i = 0; i < count; ++i) {
        threads_.emplace_back([this] { Work(); });
    }
}

ConversionsAhead::~ConversionsAhead() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock, so a thread about to sleep cannot miss the wake-up.
        stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

bool ConversionsAhead::Take(std::size_t index, MediaOutcome& outcome, std::string& converted) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (index >= jobs_.size() || index < consumed_) {
        return false;
    }
    // The jobs passed over go, and the window moves up to this one.
    results_.erase(results_.begin(), results_.lower_bound(index));
    consumed_ = index;
    work_.notify_all();
    ready_.wait(lock, [&] { return results_.count(index) != 0; });
    auto found = results_.find(index);
    Result result = std::move(found->second);
    results_.erase(found);
    // The window moves by one, which lets at most one more job start, so waking one thread is
    // enough.
    consumed_ = index + 1;
    lock.unlock();
    work_.notify_one();
    if (!result.Made) {
        return false;
    }
    outcome = std::move(result.Outcome);
    converted = std::move(result.Converted);
    return true;
}

ConversionsAhead::Result ConversionsAhead::Convert(const Job& job) {
    Result result;
    BlockBytes bytes;
    {
        const std::lock_guard<std::mutex> lock(archiveMutex_);
        if (!BlockBytes::Of(archive_, tables_, job.Block, bytes).IsDone()) {
            return result; // the writer reports why
        }
    }
    const MediaIdentity identity = MediaIdentity::Of(bytes, job.Name);
    const BlockConverter::Target target = BlockConverter::TargetOf(identity);
    // 2048 by 2048 is exactly the 4194304 pixels allowed; one more row leaves the picture to the
    // writer.
    const bool small = identity.Kind == MediaKind::Palette ||
                       (identity.Kind == MediaKind::Picture && identity.Width > 0 &&
                        identity.Height > 0 && identity.Width * identity.Height <= MaxAheadPixels);
    if (target != BlockConverter::Target::Png || !small) {
        return result;
    }
    result.Made = true;
    result.Outcome = BlockConverter::Convert(bytes, identity, result.Converted);
    return result;
}

void ConversionsAhead::Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] {
            return stopping_ || (next_ < jobs_.size() && next_ < consumed_ + window_);
        });
        if (stopping_) {
            return;
        }
        const std::size_t index = next_++;
        if (index < consumed_) {
            continue; // passed over meanwhile
        }
        lock.unlock();
        Result result;
        try {
            result = Convert(jobs_[index]);
        } catch (...) {
            // The empty result is still stored below; without it Take would wait for this index
            // forever.
            result = Result(); // the writer converts it again and reports it
        }
        lock.lock();
        // Take may have gone past this job during the conversion, and then nobody will ask for the
        // result.
        if (index >= consumed_) {
            results_[index] = std::move(result);
            ready_.notify_one();
        }
    }
}

} // namespace korvex::media
