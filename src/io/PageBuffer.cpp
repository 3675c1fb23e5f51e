/*
 * Owns one page-aligned block of memory, replaced by Allocate and freed by Release or the
 * destructor.
 */
#include "io/PageBuffer.h"

#include <cstdlib>
#include <unistd.h>

namespace korvex {

PageBuffer::~PageBuffer() {
    Release();
}

std::size_t PageBuffer::PageSize() {
    static const std::size_t page = [] {
        const long size = ::sysconf(_SC_PAGESIZE);
        return size > 0 ? static_cast<std::size_t>(size) : std::size_t{4096};
    }();
    return page;
}

bool PageBuffer::Allocate(std::size_t size) {
    // The old block goes first, so a failed allocation leaves the buffer empty.
    Release();
    void* memory = nullptr;
    // Size 0 still requests one byte, while the capacity stays 0.
    if (::posix_memalign(&memory, PageSize(), size == 0 ? 1 : size) != 0) {
        return false;
    }
    data_ = static_cast<unsigned char*>(memory);
    capacity_ = size;
    return true;
}

void PageBuffer::Release() {
    std::free(data_);
    data_ = nullptr;
    capacity_ = 0;
}

} // namespace korvex
