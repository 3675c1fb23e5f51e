#include "operations/search/SearchMapping.h"

#include "format/ArchiveFile.h"

#include <atomic>
#include <csignal>
#include <mutex>
#include <sys/mman.h>

namespace korvex {

namespace {

thread_local sigjmp_buf* volatile faultReturn = nullptr;

// The bus-error action before the search's was set, for the faults that are
// not the search's.
struct sigaction previousAction {};
std::mutex actionLock;

void OnBusError(int signal, siginfo_t* info, void* context) {
    if (faultReturn != nullptr) {
        siglongjmp(*faultReturn, 1);
    }
    if ((previousAction.sa_flags & SA_SIGINFO) != 0 && previousAction.sa_sigaction != nullptr) {
        previousAction.sa_sigaction(signal, info, context);
        return;
    }
    if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        previousAction.sa_handler(signal);
        return;
    }
    // The faulting access runs again and meets the default action.
    ::signal(SIGBUS, SIG_DFL);
}

// Sets the search's action unless it is in force already; it stays, so that
// no thread still searching is ever left without it.
void HoldBusErrors() {
    const std::lock_guard<std::mutex> held(actionLock);
    struct sigaction current {};
    if (::sigaction(SIGBUS, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) != 0 &&
        current.sa_sigaction == OnBusError) {
        return;
    }
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &previousAction);
}

} // namespace

SearchMapping::~SearchMapping() {
    if (data_ != nullptr) {
        ::munmap(data_, static_cast<std::size_t>(size_));
    }
}

bool SearchMapping::Map(const std::string& path) {
    ArchiveFile archive;
    std::string error;
    if (!archive.Open(path, error) || archive.Size() <= 0) {
        return false;
    }
    void* data = ::mmap(nullptr, static_cast<std::size_t>(archive.Size()), PROT_READ, MAP_SHARED,
                        archive.File().Descriptor(), 0);
    if (data == MAP_FAILED) {
        return false;
    }
    HoldBusErrors();
    data_ = static_cast<unsigned char*>(data);
    size_ = archive.Size();
    return true;
}

void SearchMapping::Arm(sigjmp_buf* jump) {
    faultReturn = jump;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void SearchMapping::Disarm() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    faultReturn = nullptr;
}

} // namespace korvex
