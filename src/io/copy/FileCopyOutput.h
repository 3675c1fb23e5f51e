#pragma once

#include "io/FileError.h"

#include "io/PosixFile.h"
#include "io/copy/CopyOutput.h"

#include <cstdint>

namespace korvex {

// An open output file as the output of a range copy, written from its
// current position, which the caller names (position) and which grows with
// every byte put in. The kernel copies into it with copy_file_range.
class FileCopyOutput : public CopyOutput {
public:
    FileCopyOutput(PosixFile& file, int64_t position) : file_(file), position_(position) {}

    bool Write(const unsigned char* bytes, std::size_t count, FileError& reason) override;
    bool KernelCopyPays(const CopySource& source, int64_t sourceOffset) const override;
    bool CopyFrom(const PosixFile& source, int64_t sourceOffset, std::size_t count,
                  std::size_t& copied, bool& unsupported, FileError& reason) override;

    int64_t Position() const { return position_; }

private:
    PosixFile& file_;
    int64_t position_;
};

} // namespace korvex
