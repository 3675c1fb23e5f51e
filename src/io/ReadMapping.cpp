#include "io/ReadMapping.h"

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace korvex {

namespace {

// Where a fault inside Copy() returns to, on the thread that copies.
thread_local sigjmp_buf* volatile faultReturn = nullptr;

// The bus-error action in force before the first mapping, put back when the
// last mapping goes away. The program is single-threaded where it maps.
struct sigaction previousAction {};
int mappings = 0;

void OnBusError(int, siginfo_t*, void*) {
    if (faultReturn != nullptr) {
        siglongjmp(*faultReturn, 1);
    }
    // Not a fault of ours: put the previous action back; the faulting access
    // runs again and meets it.
    ::sigaction(SIGBUS, &previousAction, nullptr);
}

void Hold() {
    if (mappings++ == 0) {
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &previousAction);
    }
}

void Release() {
    if (--mappings == 0) {
        ::sigaction(SIGBUS, &previousAction, nullptr);
    }
}

} // namespace

ReadMapping::~ReadMapping() {
    Detach();
}

void ReadMapping::Attach(int descriptor, int64_t length) {
    Detach();
    descriptor_ = descriptor;
    length_ = length;
}

void ReadMapping::Detach() {
    Unmap();
    if (held_) {
        Release();
        held_ = false;
    }
    descriptor_ = -1;
    length_ = 0;
    used_ = false;
    failed_ = false;
    stretch_ = ChunkSize;
    served_ = 0;
    mappings_ = 0;
}

void ReadMapping::Unmap() {
    if (base_ != nullptr) {
        ::munmap(const_cast<unsigned char*>(base_), static_cast<std::size_t>(mapped_));
        base_ = nullptr;
        mapped_ = 0;
    }
}

bool ReadMapping::MapAround(int64_t offset, std::size_t count) {
    // Walking forward out of a stretch that held few records: they lie far
    // apart, and a longer stretch saves mappings.
    if (base_ != nullptr && offset >= start_ + mapped_ && served_ < DenseRecords) {
        stretch_ = std::min(stretch_ * 2, MaxChunkSize);
    }
    served_ = 0;
    Unmap();
    static const int64_t page = ::sysconf(_SC_PAGESIZE) > 0 ? ::sysconf(_SC_PAGESIZE) : 4096;
    const int64_t start = offset / page * page;
    const int64_t end =
        std::min(length_, std::max(start + stretch_, offset + static_cast<int64_t>(count)));
    void* base = ::mmap(nullptr, static_cast<std::size_t>(end - start), PROT_READ, MAP_SHARED,
                        descriptor_, static_cast<off_t>(start));
    if (base == MAP_FAILED) {
        return false;
    }
    // Records are scattered: read only the pages asked for.
    ::madvise(base, static_cast<std::size_t>(end - start), MADV_RANDOM);
    if (!held_) {
        Hold();
        held_ = true;
    }
    base_ = static_cast<const unsigned char*>(base);
    start_ = start;
    mapped_ = end - start;
    used_ = true;
    ++mappings_;
    return true;
}

ReadMapping::Result ReadMapping::Copy(int64_t offset, std::size_t count,
                                      unsigned char* destination) {
    if (failed_ || descriptor_ < 0 || offset < 0 ||
        offset + static_cast<int64_t>(count) > length_) {
        return Result::Unavailable;
    }
    if (base_ == nullptr || offset < start_ ||
        offset + static_cast<int64_t>(count) > start_ + mapped_) {
        if (!MapAround(offset, count)) {
            failed_ = true; // no mappings here: read from now on
            return Result::Unavailable;
        }
    }
    const unsigned char* from = base_ + (offset - start_);
    sigjmp_buf jump;
    if (sigsetjmp(jump, 0) != 0) {
        faultReturn = nullptr;
        return Result::Gone;
    }
    faultReturn = &jump;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(destination, from, count);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    faultReturn = nullptr;
    ++served_;
    return Result::Copied;
}

} // namespace korvex
