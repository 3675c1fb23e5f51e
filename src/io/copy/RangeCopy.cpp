/*
 * Each turn of the loop picks a stretch, lets the kernel move what it can of it, and takes the
 * remainder through source, overlay and output in that order. Both ways add to the output at its
 * current position, so stretches follow one another without gaps. Offsets into the source are
 * offset plus the place in the range, while the overlay and the progress see the place in the
 * range alone.
 */
#include "io/copy/RangeCopy.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

namespace korvex {

std::string RangeCopy::NoMemoryFor(std::size_t size) {
    return "There is not enough memory for a piece buffer of " + std::to_string(size) + " bytes.";
}

CopyResult RangeCopy::Run(CopySource& source, int64_t offset, int64_t length, CopyOutput& output,
                          Progress& progress) const {
    CopyResult result;
    const auto fail = [&result](CopyResult::Kind kind, FileError error) {
        result.Result = kind;
        result.Error = std::move(error);
        return result;
    };
    // A PieceSize of 0 becomes 1, so a turn always has bytes to move, and the upper bound keeps
    // the value within the signed type.
    const auto piece = static_cast<int64_t>(
        std::clamp<std::size_t>(PieceSize, 1, static_cast<std::size_t>(INT64_MAX)));
    const int64_t step = KernelStep > 0 ? KernelStep : piece;
    const int64_t minimum = std::max<int64_t>(KernelMinimum, 1);
    const PosixFile* file = source.KernelFile();
    bool kernel = length > 0 && file != nullptr && output.KernelCopyPays(source, offset);
    PageBuffer own;
    PageBuffer& buffer = Buffer != nullptr ? *Buffer : own;

    // The bytes of the range copied so far; reported in the result.
    int64_t& done = result.Copied;
    while (done < length) {
        const int64_t rest = length - done;
        int64_t stretch = std::min(rest, piece);
        // The part of the stretch the kernel has copied.
        int64_t moved = 0;
        // With 1000 bytes left and an overlay 300 ahead, clear is 300. A minimum of 64 lets the
        // kernel take those 300; a minimum of 512 sends 812 through the buffer, if a piece is that
        // large.
        const int64_t clear = Overlay != nullptr ? std::min(rest, Overlay->ClearFrom(done)) : rest;
        if (kernel && clear >= minimum) {
            stretch = std::min(clear, step);
            std::size_t copied = 0;
            bool unsupported = false;
            FileError reason;
            const bool ok = output.CopyFrom(*file, offset + done, static_cast<std::size_t>(stretch),
                                            copied, unsupported, reason);
            // Told before the outcome is judged, so bytes moved by a copy that then failed are
            // counted as well.
            source.KernelMoved(static_cast<int64_t>(copied));
            moved = static_cast<int64_t>(copied);
            if (ok && moved < stretch) {
                // done refers to result.Copied and fail() returns a copy of result, so the moved
                // bytes are added first.
                done += moved;
                return fail(CopyResult::Kind::Source, FileError{0, source.EndedAt(offset + done)});
            }
            if (!ok && !unsupported) {
                done += moved;
                return fail(CopyResult::Kind::Output, reason);
            }
            if (!ok) {
                // The kernel cannot copy between these two: the rest of the
                // stretch, and everything after it, is read and written.
                kernel = false;
                // A kernel step may be larger than a piece: with 300 of 5000 bytes moved and
                // pieces of 1000, the stretch shrinks to 1300, leaving 1000 to read.
                stretch = std::min(stretch, moved + piece);
            }
        } else if (kernel && clear < rest) {
            // An overlay lies close ahead: only the bytes up to a minimum
            // past it go through the buffer, and the kernel takes over again
            // after them.
            stretch = std::min(stretch, clear + minimum);
        }
        if (moved < stretch) {
            const auto count = static_cast<std::size_t>(stretch - moved);
            if (!buffer || buffer.Capacity() < count) {
                // count is above neither the range nor a piece, so a buffer of the smaller size
                // serves all later turns too.
                const auto capacity = static_cast<std::size_t>(std::min(length, piece));
                if (!buffer.Allocate(capacity)) {
                    return fail(CopyResult::Kind::Memory, FileError{ENOMEM, NoMemoryFor(capacity)});
                }
            }
            const int64_t at = done + moved;
            FileError error;
            if (!source.ReadExactly(offset + at, buffer.Data(), count, error)) {
                done = at;
                return fail(CopyResult::Kind::Source, error);
            }
            if (Overlay != nullptr) {
                Overlay->Lay(buffer.Data(), at, count);
            }
            if (!output.Write(buffer.Data(), count, error)) {
                // The kernel's part of the stretch counts, but a piece whose write failed counts
                // as not copied, even if some of it was written.
                done = at;
                return fail(CopyResult::Kind::Output, error);
            }
        }
        done += stretch;
        // Also asked after the last piece, so a stop there gives Stopped with Copied equal to
        // length.
        if (!progress.Advance(done, length)) {
            result.Result = CopyResult::Kind::Stopped;
            return result;
        }
    }
    return result;
}

} // namespace korvex
