#pragma once

#include "io/FileError.h"

#include "io/copy/CopySource.h"

#include <cstring>
#include <string>

namespace korvex {

// Bytes held in memory as the source of a range copy (offsets count from
// their start); never copied by the kernel.
class BytesCopySource : public CopySource {
public:
    explicit BytesCopySource(const std::string& bytes) : bytes_(bytes) {}

    const PosixFile* KernelFile() const override { return nullptr; }
    bool ReadExactly(int64_t offset, unsigned char* destination, std::size_t count,
                     FileError& error) override {
        if (offset < 0 || static_cast<std::size_t>(offset) > bytes_.size() ||
            count > bytes_.size() - static_cast<std::size_t>(offset)) {
            error.Set(0, EndedAt(static_cast<int64_t>(bytes_.size())));
            return false;
        }
        std::memcpy(destination, bytes_.data() + offset, count);
        return true;
    }
    bool KernelCopyPays(int64_t, int64_t) const override { return false; }
    std::string EndedAt(int64_t) const override {
        return "the bytes ended before they were copied";
    }

private:
    const std::string& bytes_;
};

} // namespace korvex
