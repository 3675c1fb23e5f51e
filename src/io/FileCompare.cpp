#include "io/FileCompare.h"

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace korvex {

namespace {

thread_local sigjmp_buf* volatile faultReturn = nullptr;
struct sigaction previousAction {};
std::mutex actionLock;
int actionUsers = 0;

void OnBusError(int, siginfo_t*, void*) {
    if (faultReturn != nullptr) {
        siglongjmp(*faultReturn, 1);
    }
    ::sigaction(SIGBUS, &previousAction, nullptr);
}

// Holds the bus-error action of this file while any compare runs, in any
// thread: installed by the first, put back by the last, so that threads
// comparing at the same time never put back each other's action.
class BusErrorAction {
public:
    BusErrorAction() {
        const std::lock_guard lock(actionLock);
        if (actionUsers++ == 0) {
            struct sigaction action {};
            action.sa_sigaction = OnBusError;
            action.sa_flags = SA_SIGINFO | SA_NODEFER;
            sigemptyset(&action.sa_mask);
            ::sigaction(SIGBUS, &action, &previousAction);
        }
    }
    ~BusErrorAction() {
        const std::lock_guard lock(actionLock);
        if (--actionUsers == 0) {
            ::sigaction(SIGBUS, &previousAction, nullptr);
        }
    }
    BusErrorAction(const BusErrorAction&) = delete;
    BusErrorAction& operator=(const BusErrorAction&) = delete;
};

// One run's mapping, from its page's start.
class Window {
public:
    Window(int descriptor, int64_t offset, std::size_t length) {
        static const int64_t page = ::sysconf(_SC_PAGESIZE) > 0 ? ::sysconf(_SC_PAGESIZE) : 4096;
        const int64_t start = offset / page * page;
        length_ = length + static_cast<std::size_t>(offset - start);
        void* base =
            ::mmap(nullptr, length_, PROT_READ, MAP_SHARED, descriptor, static_cast<off_t>(start));
        if (base != MAP_FAILED) {
            ::madvise(base, length_, MADV_SEQUENTIAL);
            base_ = static_cast<unsigned char*>(base);
            bytes_ = base_ + (offset - start);
        }
    }
    ~Window() {
        if (base_ != nullptr) {
            ::munmap(base_, length_);
        }
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    const unsigned char* Bytes() const { return bytes_; }

private:
    unsigned char* base_ = nullptr;
    const unsigned char* bytes_ = nullptr;
    std::size_t length_ = 0;
};

using Result = FileCompare::Result;

// Compares with a bus error turned into Gone; the action must be held.
Result Guarded(const unsigned char* first, const unsigned char* second, std::size_t length) {
    sigjmp_buf jump;
    volatile int equal = -1;
    if (sigsetjmp(jump, 1) == 0) {
        faultReturn = &jump;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        equal = std::memcmp(first, second, length) == 0 ? 1 : 0;
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    faultReturn = nullptr;
    return equal < 0 ? Result::Gone : equal == 1 ? Result::Equal : Result::Different;
}

Result CompareMapped(int first, int64_t firstOffset, int second, int64_t secondOffset,
                     std::size_t length) {
    const Window mine(first, firstOffset, length);
    const Window theirs(second, secondOffset, length);
    if (mine.Bytes() == nullptr || theirs.Bytes() == nullptr) {
        return Result::Unavailable;
    }
    return Guarded(mine.Bytes(), theirs.Bytes(), length);
}

// The outcome of a round from its slices': any difference wins, then a page
// gone, then a refused mapping.
Result Worst(const std::vector<Result>& results) {
    for (const Result wanted : {Result::Different, Result::Gone, Result::Unavailable}) {
        if (std::find(results.begin(), results.end(), wanted) != results.end()) {
            return wanted;
        }
    }
    return Result::Equal;
}

} // namespace

FileCompare::Result FileCompare::Compare(int first, int64_t firstOffset, int second,
                                         int64_t secondOffset, int64_t count,
                                         const std::function<bool(int64_t)>& step, bool& stopped,
                                         int64_t& compared) {
    stopped = false;
    compared = 0;
    const BusErrorAction action;
    std::vector<Result> results;
    std::vector<std::jthread> helpers;
    for (int64_t& done = compared; done < count;) {
        // A round: up to Threads windows side by side, each slice a whole
        // number of SliceSize from the start of the run.
        const int64_t round = std::min(Threads * WindowSize, count - done);
        const int64_t slices = std::clamp<int64_t>((round + SliceSize - 1) / SliceSize, 1, Threads);
        const int64_t share = (round + slices - 1) / slices;
        const int64_t perSlice = (share + SliceSize - 1) / SliceSize * SliceSize;
        results.assign(static_cast<std::size_t>(slices), Result::Equal);
        for (int64_t slice = 0; slice < slices; ++slice) {
            const int64_t start = slice * perSlice;
            const int64_t length = std::min(perSlice, round - start);
            if (length <= 0) {
                continue;
            }
            auto work = [=, &results] {
                results[static_cast<std::size_t>(slice)] =
                    CompareMapped(first, firstOffset + done + start, second,
                                  secondOffset + done + start, static_cast<std::size_t>(length));
            };
            if (slice + 1 == slices) {
                work();
            } else {
                try {
                    helpers.emplace_back(work);
                } catch (const std::system_error&) {
                    work(); // no thread to be had: in this one
                }
            }
        }
        helpers.clear(); // joins
        const Result result = Worst(results);
        if (result != Result::Equal) {
            return result;
        }
        done += round;
        if (!step(round)) {
            stopped = true;
            return Result::Equal;
        }
    }
    return Result::Equal;
}

} // namespace korvex
