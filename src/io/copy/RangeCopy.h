#pragma once

#include "io/PageBuffer.h"
#include "io/Progress.h"
#include "io/copy/CopyOutput.h"
#include "io/copy/CopyOverlay.h"
#include "io/copy/CopySource.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvex {

// How a range copy ended. Source: a read failed or the source ended early,
// described by the source. Output: a write or a kernel copy failed, with the
// system's errno value and short description. Memory: no piece buffer could
// be made, described in a sentence. Stopped: the progress asked to stop.
struct CopyResult {
    enum class Kind { Done, Stopped, Source, Output, Memory };

    Kind Result = Kind::Done;
    FileError Error;
    // The bytes copied, of the range.
    int64_t Copied = 0;

    bool IsDone() const { return Result == Kind::Done; }
};

// The one copy loop: copies length bytes of a source from offset to an
// output's current position. The kernel moves the bytes where the output and
// the source allow it and it is the faster way (asked once per copy);
// otherwise, or once the kernel says it cannot copy between the two, they
// are read and written in pieces of at most PieceSize bytes through a buffer
// that starts at a page boundary, made only when needed and no larger than
// the range. Progress is told the bytes copied of the range after every
// piece; a false answer stops the copy after that piece.
class RangeCopy {
public:
    // The largest piece read and written at once; at least 1.
    std::size_t PieceSize = 1 << 20;
    // The largest step of the kernel's copy (one progress report each); 0
    // takes PieceSize.
    int64_t KernelStep = 0;
    // Shorter stretches are read and written even where the kernel copies.
    int64_t KernelMinimum = 1;
    // Laid over the bytes read; the kernel copies only the stretches it
    // leaves clear of at least KernelMinimum bytes. Where the kernel copies,
    // an overlay ahead has the bytes read and written from it up to
    // KernelMinimum bytes past where it begins.
    CopyOverlay* Overlay = nullptr;
    // The piece buffer to use, kept by the caller across copies; when null,
    // or too small for a piece, one is made for the copy.
    PageBuffer* Buffer = nullptr;

    CopyResult Run(CopySource& source, int64_t offset, int64_t length, CopyOutput& output,
                   Progress& progress) const;

    // "There is not enough memory for a piece buffer of <size> bytes."
    static std::string NoMemoryFor(std::size_t size);
};

} // namespace korvex
