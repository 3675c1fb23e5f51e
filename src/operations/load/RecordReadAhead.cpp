#include "operations/load/RecordReadAhead.h"

#include <algorithm>
#include <utility>

namespace korvex {

RecordReadAhead::RecordReadAhead(RecordSource& source, int32_t count, int32_t capacity)
    : source_(source), count_(count), capacity_(std::max(capacity, 2)),
      ring_(std::make_unique<Records[]>(static_cast<std::size_t>(capacity_))) {
    // Last: when the thread cannot start, the ring goes with the exception.
    thread_ = std::thread(&RecordReadAhead::Read, this);
}

RecordReadAhead::~RecordReadAhead() {
    Stop();
}

void RecordReadAhead::Stop() {
    if (!thread_.joinable()) {
        return;
    }
    stop_.store(true);
    {
        // The reader tests stop_ under the lock before it sleeps: taking the
        // lock after the store means it either sees the store or is asleep
        // and hears the notification.
        std::lock_guard lock(mutex_);
    }
    readerWake_.notify_one();
    thread_.join();
}

int64_t RecordReadAhead::Waiting() const {
    const int64_t taken = taken_.load();
    return written_.load() - taken;
}

void RecordReadAhead::Read() {
    try {
        int64_t written = 0;
        int64_t taken = 0; // as last seen
        FileError error;
        for (int64_t block = 1; block <= count_; ++block) {
            if (stop_.load(std::memory_order_relaxed)) {
                break;
            }
            if (written - taken >= capacity_) {
                taken = taken_.load();
                if (written - taken >= capacity_) {
                    if (!WaitForRoom(written)) {
                        break;
                    }
                    taken = taken_.load();
                }
            }
            Records& slot = ring_[static_cast<std::size_t>(written % capacity_)];
            if (!source_.Next(static_cast<int32_t>(block), slot.entry, slot.header, error)) {
                failure_ = std::move(error);
                failed_ = true;
                break;
            }
            written_.store(++written);
            if (callerWaiting_.load()) {
                std::lock_guard lock(mutex_);
                callerWake_.notify_one();
            }
        }
    } catch (...) {
        thrown_ = std::current_exception();
    }
    finished_.store(true);
    std::lock_guard lock(mutex_);
    callerWake_.notify_one();
}

bool RecordReadAhead::WaitForRoom(int64_t written) {
    std::unique_lock lock(mutex_);
    readerWaiting_.store(true);
    readerWake_.wait(lock,
                     [&] { return stop_.load() || written - taken_.load() <= capacity_ / 2; });
    readerWaiting_.store(false);
    return !stop_.load();
}

bool RecordReadAhead::Next(DirEntry& entry, BlockHeader& header, FileError& error) {
    if (took_ == seen_) {
        seen_ = written_.load();
        if (took_ == seen_) {
            if (!finished_.load()) {
                std::unique_lock lock(mutex_);
                callerWaiting_.store(true);
                callerWake_.wait(lock, [&] { return written_.load() > took_ || finished_.load(); });
                callerWaiting_.store(false);
            }
            // Once finished_ is seen, written_ holds the reader's last count.
            seen_ = written_.load();
            if (took_ == seen_) {
                if (thrown_) {
                    std::rethrow_exception(thrown_);
                }
                if (failed_) {
                    error = failure_;
                } else {
                    error.Set(0, "The directory's records were asked for beyond their end.");
                }
                return false;
            }
        }
    }
    const Records& slot = ring_[static_cast<std::size_t>(took_ % capacity_)];
    entry = slot.entry;
    header = slot.header;
    taken_.store(++took_);
    // The reader sleeps until half the ring is free; while it sleeps its
    // count stands still.
    if (readerWaiting_.load() && written_.load() - took_ <= capacity_ / 2) {
        std::lock_guard lock(mutex_);
        readerWake_.notify_one();
    }
    return true;
}

} // namespace korvex
