#include "ReadMapping.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <sys/mman.h>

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
    Unmap();
}

bool ReadMapping::Map(int descriptor, int64_t length) {
    Unmap();
    if (length <= 0) {
        return false;
    }
    void* base =
        ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, MAP_SHARED, descriptor, 0);
    if (base == MAP_FAILED) {
        return false;
    }
    // Records are scattered: read only the pages asked for.
    ::madvise(base, static_cast<std::size_t>(length), MADV_RANDOM);
    Hold();
    base_ = static_cast<const unsigned char*>(base);
    length_ = length;
    return true;
}

void ReadMapping::Unmap() {
    if (base_ != nullptr) {
        ::munmap(const_cast<unsigned char*>(base_), static_cast<std::size_t>(length_));
        base_ = nullptr;
        length_ = 0;
        Release();
    }
}

bool ReadMapping::Copy(int64_t offset, std::size_t count, unsigned char* destination) const {
    sigjmp_buf jump;
    if (sigsetjmp(jump, 0) != 0) {
        faultReturn = nullptr;
        return false;
    }
    faultReturn = &jump;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(destination, base_ + offset, count);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    faultReturn = nullptr;
    return true;
}

} // namespace korvex
