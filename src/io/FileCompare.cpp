#include "FileCompare.h"

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace korvex {

namespace {

thread_local sigjmp_buf* volatile faultReturn = nullptr;
struct sigaction previousAction {};

void OnBusError(int, siginfo_t*, void*) {
    if (faultReturn != nullptr) {
        siglongjmp(*faultReturn, 1);
    }
    ::sigaction(SIGBUS, &previousAction, nullptr);
}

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

// Compares under the bus-error action of this file: 1 equal, 0 different,
// -1 gone.
int Guarded(const unsigned char* first, const unsigned char* second, std::size_t length) {
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &previousAction);
    sigjmp_buf jump;
    int result = -1;
    if (sigsetjmp(jump, 1) == 0) {
        faultReturn = &jump;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        result = std::memcmp(first, second, length) == 0 ? 1 : 0;
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    faultReturn = nullptr;
    ::sigaction(SIGBUS, &previousAction, nullptr);
    return result;
}

} // namespace

FileCompare::Result FileCompare::Compare(int first, int64_t firstOffset, int second,
                                         int64_t secondOffset, int64_t count,
                                         const std::function<bool(int64_t)>& step, bool& stopped,
                                         int64_t& compared) {
    stopped = false;
    compared = 0;
    for (int64_t& done = compared; done < count;) {
        const auto length = static_cast<std::size_t>(std::min(WindowSize, count - done));
        const Window mine(first, firstOffset + done, length);
        const Window theirs(second, secondOffset + done, length);
        if (mine.Bytes() == nullptr || theirs.Bytes() == nullptr) {
            return Result::Unavailable;
        }
        const int equal = Guarded(mine.Bytes(), theirs.Bytes(), length);
        if (equal < 0) {
            return Result::Gone;
        }
        if (equal == 0) {
            return Result::Different;
        }
        done += static_cast<int64_t>(length);
        if (!step(static_cast<int64_t>(length))) {
            stopped = true;
            return Result::Equal;
        }
    }
    return Result::Equal;
}

} // namespace korvex
