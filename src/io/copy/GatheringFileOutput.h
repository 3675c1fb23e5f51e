#pragma once

#include "io/PageBuffer.h"
#include "io/PosixFile.h"
#include "io/copy/CopyOutput.h"

#include <cstddef>
#include <cstdint>

namespace korvex {

// An open output file as the output of many range copies one after the
// other, written from its current position, which the caller names
// (position). Writes shorter than the gathering buffer's capacity are
// gathered in it and go to the file in one write once it is full, before a
// kernel copy (copy_file_range) and at Flush(): a run of small pieces costs
// one system call for up to capacity bytes instead of one or two each.
// Position() counts the gathered bytes too. Where the buffer cannot be made,
// every write goes to the file at once.
class GatheringFileOutput : public CopyOutput {
public:
    GatheringFileOutput(PosixFile& file, int64_t position, std::size_t capacity)
        : file_(file), position_(position), capacity_(capacity) {}

    bool Write(const unsigned char* bytes, std::size_t count, FileError& reason) override;
    bool KernelCopyPays(const CopySource& source, int64_t sourceOffset) const override;
    bool CopyFrom(const PosixFile& source, int64_t sourceOffset, std::size_t count,
                  std::size_t& copied, bool& unsupported, FileError& reason) override;

    // Writes what is gathered; false with the system's short description.
    bool Flush(FileError& reason);
    int64_t Position() const { return position_; }

private:
    PosixFile& file_;
    int64_t position_;
    std::size_t capacity_;
    PageBuffer gathered_;
    std::size_t used_ = 0;
    bool noBuffer_ = false;
};

} // namespace korvex
