#pragma once

#include "io/FileError.h"

#include "io/PosixFile.h"
#include "io/copy/CopyOutput.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvex {

// Writing to a descriptor the process was given (standard output) without
// stdio: every write goes to the system as it is, so a piece is one write
// and not split at stdio's buffer. The descriptor is not closed here. A
// descriptor in non-blocking mode is waited on with poll() when it is full.
//
// Where the descriptor allows it, bytes of an open file are moved inside the
// kernel instead: copy_file_range() into an ordinary file (not opened for
// appending, where the kernel refuses it), sendfile() into a pipe or a
// socket, which hands the file's pages to the pipe instead of copying them
// through a buffer twice.
class StreamOutput : public CopyOutput {
public:
    enum class Kind { File, Pipe, Other };

    explicit StreamOutput(int descriptor);

    Kind Type() const { return kind_; }
    int Descriptor() const { return descriptor_; }

    // Writes all count bytes.
    bool Write(const unsigned char* bytes, std::size_t count, FileError& reason) override;

    // Whether moving bytes of source at sourceOffset in the kernel is the
    // faster way: always into a pipe or socket; into a file when the source
    // offset lies at the same place within a page as the file's position
    // (see CopySource::KernelCopyPays), never into anything else.
    bool KernelCopyPays(const CopySource& source, int64_t sourceOffset) const override;

    // Moves up to count bytes of source from sourceOffset in the kernel.
    // copied tells how far it got, also on failure; unsupported is set when
    // the kernel cannot do it for these two descriptors (nothing was moved
    // by the failing call), so the caller reads and writes instead. Fewer
    // than count bytes with true: the source ended.
    bool CopyFrom(const PosixFile& source, int64_t sourceOffset, std::size_t count,
                  std::size_t& copied, bool& unsupported, FileError& reason) override;

private:
    // Waits until the descriptor takes more; false with reason on failure.
    bool WaitWritable(FileError& reason);

    int descriptor_;
    Kind kind_ = Kind::Other;
    bool append_ = false;
};

} // namespace korvex
