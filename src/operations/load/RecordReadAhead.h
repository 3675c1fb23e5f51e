#pragma once

#include "operations/load/RecordSource.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace korvex {

// Reads a source's records ahead on a thread of its own while the caller
// takes them, in the same order and with the same end: the records of
// blocks 1 to count, or those before the first failure and then that
// failure. The records wait in a ring of a fixed number, allocated once;
// the reader sleeps while the ring is full and goes on once half of it has
// been taken, so the memory never grows with the archive and a header that
// claims two billion blocks costs no more than one of a thousand.
//
// Stop (or the destructor) ends the reader at once, at the next record or
// in its wait, and joins it: no path leaves the thread behind. Whatever the
// reader throws reaches the caller's Next in its place among the records.
class RecordReadAhead {
public:
    // Starts the reader on blocks 1 to count of source, which only the
    // reader uses from now until Stop. capacity: the records the ring holds
    // (at least 2). Throws std::system_error when no thread can be started
    // and std::bad_alloc when the ring cannot be allocated.
    RecordReadAhead(RecordSource& source, int32_t count, int32_t capacity);
    ~RecordReadAhead();
    RecordReadAhead(const RecordReadAhead&) = delete;
    RecordReadAhead& operator=(const RecordReadAhead&) = delete;

    // The next block's records, as source.Next gives them; waits for the
    // reader when it is not there yet. Returns false with the failure where
    // the source failed; rethrows what the reader threw there.
    bool Next(DirEntry& entry, BlockHeader& header, FileError& error);

    // Ends the reader and joins it; Next must not be called after this.
    void Stop();

    // The records read and not yet taken; at most the capacity.
    int64_t Waiting() const;
    // Whether the reader sleeps because the ring is full.
    bool ReaderSleeps() const { return readerWaiting_.load(); }

private:
    struct Records {
        DirEntry entry;
        BlockHeader header;
    };

    void Read();
    // The reader's wait until half the ring is free; false when stopped.
    bool WaitForRoom(int64_t written);

    RecordSource& source_;
    const int32_t count_;
    const int64_t capacity_;
    std::unique_ptr<Records[]> ring_;

    // Records put into the ring by the reader and taken by the caller. The
    // waiting flags and these counts are sequentially consistent: a side
    // that sees the other not waiting knows the other will see its count.
    // Each on a cache line of its own: the reader writes one, the caller
    // the other.
    alignas(64) std::atomic<int64_t> written_{0};
    alignas(64) std::atomic<int64_t> taken_{0};
    std::atomic<bool> readerWaiting_{false};
    std::atomic<bool> callerWaiting_{false};
    std::atomic<bool> stop_{false};
    // Set by the reader after its last record, once its end below is written.
    std::atomic<bool> finished_{false};
    bool failed_ = false;
    FileError failure_;
    std::exception_ptr thrown_;

    // The caller's own counts: the records taken, and written_ as it saw it
    // last, so that it reads the shared count only once it has taken all it
    // saw.
    alignas(64) int64_t took_ = 0;
    int64_t seen_ = 0;

    std::mutex mutex_;
    std::condition_variable readerWake_;
    std::condition_variable callerWake_;
    std::thread thread_;
};

} // namespace korvex
