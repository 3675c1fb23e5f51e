#include "operations/rewrite/PieceWriter.h"

#include "format/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace korvex {

namespace {

class Run {
public:
    Run(const std::vector<FieldPatch>& patches, PosixFile& output, Progress& progress,
        int64_t total)
        : patches_(patches), output_(output), progress_(progress), total_(total),
          buffer_(std::make_unique<unsigned char[]>(PieceWriter::BufferSize)) {}

    bool Piece(const ArchivePiece& piece, std::string& error) {
        // A file opened again is open only while its piece is written.
        PieceFile opened;
        PosixFile* file = nullptr;
        if (piece.kind == ArchivePiece::Kind::File && piece.length > 0 &&
            (file = opened.Open(piece, error)) == nullptr) {
            return false;
        }
        int64_t done = 0;
        while (done < piece.length) {
            const int64_t at = written_;
            int64_t length = std::min(piece.length - done, PieceWriter::BufferSize);
            if (piece.kind == ArchivePiece::Kind::File) {
                const int64_t clear = ClearUntil(at) - at;
                const int64_t run = std::min(piece.length - done, clear);
                if (run >= PieceWriter::BufferSize &&
                    PosixFile::KernelCopyPays(*file, piece.offset + done, at)) {
                    bool unsupported = false;
                    const int64_t step = std::min(run, PieceWriter::KernelStep);
                    std::size_t copied = 0;
                    if (output_.CopyFrom(*file, piece.offset + done, static_cast<std::size_t>(step),
                                         copied, unsupported, error)) {
                        if (static_cast<int64_t>(copied) != step) {
                            error = "a file ended before its bytes were copied";
                            return false;
                        }
                        done += step;
                        written_ += step;
                        if (!Report()) {
                            return false;
                        }
                        continue;
                    }
                    if (!unsupported) {
                        return false;
                    }
                    // Partly copied: go on from there through the buffer.
                    done += static_cast<int64_t>(copied);
                    written_ += static_cast<int64_t>(copied);
                    length = std::min(piece.length - done, PieceWriter::BufferSize);
                    if (length == 0) {
                        continue;
                    }
                }
                std::size_t got = 0;
                if (!file->ReadAt(piece.offset + done, buffer_.get(),
                                  static_cast<std::size_t>(length), got, error)) {
                    return false;
                }
                if (static_cast<int64_t>(got) != length) {
                    error = "a file ended before its bytes were copied";
                    return false;
                }
            } else if (piece.kind == ArchivePiece::Kind::Bytes) {
                std::memcpy(buffer_.get(), piece.bytes.data() + done,
                            static_cast<std::size_t>(length));
            } else {
                error = "the plan left bytes without a source";
                return false;
            }
            Patch(at, length);
            if (!output_.Write(buffer_.get(), static_cast<std::size_t>(length), error)) {
                return false;
            }
            done += length;
            written_ += length;
            if (!Report()) {
                return false;
            }
        }
        return true;
    }

    bool Cancelled() const { return cancelled_; }

private:
    // The first position at or after at that a patch covers (INT64_MAX when
    // none does), moving past the patches that lie wholly before at.
    int64_t ClearUntil(int64_t at) {
        while (next_ < patches_.size() && patches_[next_].position + 4 <= at) {
            ++next_;
        }
        return next_ < patches_.size() ? std::max(at, patches_[next_].position) : INT64_MAX;
    }

    // Lays the patches over the buffer holding [at, at + length).
    void Patch(int64_t at, int64_t length) {
        ClearUntil(at);
        for (std::size_t i = next_; i < patches_.size() && patches_[i].position < at + length;
             ++i) {
            unsigned char value[4];
            WriteInt32LE(value, patches_[i].value);
            for (int64_t b = 0; b < 4; ++b) {
                const int64_t position = patches_[i].position + b;
                if (position >= at && position < at + length) {
                    buffer_[static_cast<std::size_t>(position - at)] = value[b];
                }
            }
        }
    }

    bool Report() {
        if (!progress_.Advance(written_, total_)) {
            cancelled_ = true;
            return false;
        }
        return true;
    }

    const std::vector<FieldPatch>& patches_;
    PosixFile& output_;
    Progress& progress_;
    int64_t total_;
    std::unique_ptr<unsigned char[]> buffer_;
    int64_t written_ = 0;
    std::size_t next_ = 0;
    bool cancelled_ = false;
};

} // namespace

bool PieceWriter::Write(const std::vector<ArchivePiece>& pieces,
                        const std::vector<FieldPatch>& patches, PosixFile& output,
                        Progress& progress, bool& cancelled, std::string& error) {
    cancelled = false;
    int64_t total = 0;
    for (const ArchivePiece& piece : pieces) {
        total += piece.length;
    }
    Run run(patches, output, progress, total);
    for (const ArchivePiece& piece : pieces) {
        if (!run.Piece(piece, error)) {
            cancelled = run.Cancelled();
            return false;
        }
    }
    return true;
}

} // namespace korvex
