#include "operations/rewrite/PieceWriter.h"

#include "format/ByteOrder.h"

#include "io/PageBuffer.h"
#include "io/copy/ByteHash.h"
#include "io/copy/BytesCopySource.h"
#include "io/copy/CopyOverlay.h"
#include "io/copy/FileCopySource.h"
#include "io/copy/GatheringFileOutput.h"
#include "io/copy/RangeCopy.h"

#include <algorithm>
#include <new>

namespace korvex {

namespace {

// The writing of all pieces: each is one range copy from its source, with
// the patches laid over it and its progress counted on from the bytes the
// pieces before it wrote.
class Run : public CopyOverlay, public Progress {
public:
    Run(const std::vector<FieldPatch>& patches, PosixFile& output, Progress& progress,
        int64_t total, WriteLog& log)
        : patches_(patches), output_(*this, output), progress_(progress), total_(total), log_(log) {
        // One buffer for every piece, so memory use does not depend on the
        // archive's size.
        if (!buffer_.Allocate(static_cast<std::size_t>(PieceWriter::BufferSize))) {
            throw std::bad_alloc();
        }
    }

    bool Piece(std::size_t index, const ArchivePiece& piece, std::string& error) {
        if (piece.Length == 0) {
            return true;
        }
        base_ = written_;
        piece_ = index;
        RangeCopy copy;
        copy.PieceSize = static_cast<std::size_t>(PieceWriter::BufferSize);
        copy.KernelStep = PieceWriter::KernelStep;
        copy.KernelMinimum = PieceWriter::KernelMinimum;
        copy.Overlay = this;
        copy.Buffer = &buffer_;
        CopyResult result;
        if (piece.Type == ArchivePiece::Kind::File) {
            // A file opened again is open only while its piece is written.
            PieceFile opened;
            FileError failure;
            PosixFile* file = opened.Open(piece, failure);
            if (file == nullptr) {
                error = failure.Text;
                return false;
            }
            FileCopySource source(*file, true);
            result = copy.Run(source, piece.Offset, piece.Length, output_, *this);
        } else if (piece.Type == ArchivePiece::Kind::Bytes) {
            BytesCopySource source(piece.Bytes);
            result = copy.Run(source, 0, piece.Length, output_, *this);
        } else {
            error = "the plan left bytes without a source";
            return false;
        }
        written_ = base_ + result.Copied;
        if (!result.IsDone()) {
            error = result.Error.Text;
            return false;
        }
        return true;
    }

    bool Cancelled() const { return cancelled_; }
    // Writes what the output still gathers.
    bool Finish(std::string& error) {
        FileError failure;
        if (!output_.Flush(failure)) {
            error = failure.Text;
            return false;
        }
        return true;
    }

    // The patches, at positions from the start of the piece being written.
    int64_t ClearFrom(int64_t at) override {
        const int64_t clear = ClearUntil(base_ + at);
        return clear == INT64_MAX ? INT64_MAX : clear - (base_ + at);
    }
    // The bytes the program writes itself: hashed as the source holds them
    // (with the patched positions zeroed), then patched.
    void Lay(unsigned char* bytes, int64_t at, std::size_t count) override {
        const auto length = static_cast<int64_t>(count);
        ZeroPatched(bytes, base_ + at, length);
        log_.push_back({base_ + at, length, piece_, at, false, HashBytes(bytes, count)});
        Patch(bytes, base_ + at, length);
    }

    // The bytes of the piece being written, counted on from those before.
    bool Advance(int64_t done, int64_t) override {
        written_ = base_ + done;
        if (!progress_.Advance(written_, total_)) {
            cancelled_ = true;
            return false;
        }
        return true;
    }

private:
    // The output file, small writes gathered (the bytes of many small
    // pieces go out in one write), with the kernel's copies into it logged.
    class LoggedOutput : public GatheringFileOutput {
    public:
        LoggedOutput(Run& run, PosixFile& file)
            : GatheringFileOutput(file, 0, static_cast<std::size_t>(PieceWriter::BufferSize)),
              run_(run) {}
        bool CopyFrom(const PosixFile& source, int64_t sourceOffset, std::size_t count,
                      std::size_t& copied, bool& unsupported, FileError& reason) override {
            const int64_t at = Position();
            const bool ok = GatheringFileOutput::CopyFrom(source, sourceOffset, count, copied,
                                                          unsupported, reason);
            if (copied > 0) {
                run_.KernelCopied(at, static_cast<int64_t>(copied));
            }
            return ok;
        }

    private:
        Run& run_;
    };

    void KernelCopied(int64_t at, int64_t length) {
        WrittenStretch* last = log_.empty() ? nullptr : &log_.back();
        if (last != nullptr && last->Kernel && last->Piece == piece_ &&
            last->Output + last->Length == at) {
            last->Length += length;
            return;
        }
        log_.push_back({at, length, piece_, at - base_, true, 0});
    }

    // Zeroes the patched positions of bytes, which hold [at, at + length).
    void ZeroPatched(unsigned char* bytes, int64_t at, int64_t length) {
        ClearUntil(at);
        for (std::size_t i = next_; i < patches_.size() && patches_[i].Position < at + length;
             ++i) {
            for (int64_t b = 0; b < 4; ++b) {
                const int64_t position = patches_[i].Position + b;
                if (position >= at && position < at + length) {
                    bytes[static_cast<std::size_t>(position - at)] = 0;
                }
            }
        }
    }

    // The first position at or after at that a patch covers (INT64_MAX when
    // none does), moving past the patches that lie wholly before at.
    int64_t ClearUntil(int64_t at) {
        while (next_ < patches_.size() && patches_[next_].Position + 4 <= at) {
            ++next_;
        }
        return next_ < patches_.size() ? std::max(at, patches_[next_].Position) : INT64_MAX;
    }

    // Lays the patches over bytes, which hold [at, at + length).
    void Patch(unsigned char* bytes, int64_t at, int64_t length) {
        ClearUntil(at);
        for (std::size_t i = next_; i < patches_.size() && patches_[i].Position < at + length;
             ++i) {
            unsigned char value[4];
            WriteInt32LE(value, patches_[i].Value);
            for (int64_t b = 0; b < 4; ++b) {
                const int64_t position = patches_[i].Position + b;
                if (position >= at && position < at + length) {
                    bytes[static_cast<std::size_t>(position - at)] = value[b];
                }
            }
        }
    }

    const std::vector<FieldPatch>& patches_;
    LoggedOutput output_;
    Progress& progress_;
    int64_t total_;
    WriteLog& log_;
    std::size_t piece_ = 0;
    PageBuffer buffer_;
    // The bytes written before the piece being written, and in all.
    int64_t base_ = 0;
    int64_t written_ = 0;
    std::size_t next_ = 0;
    bool cancelled_ = false;
};

} // namespace

OperationOutcome PieceWriter::Write(const std::vector<ArchivePiece>& pieces,
                                    const std::vector<FieldPatch>& patches, PosixFile& output,
                                    Progress& progress, WriteLog& log) {
    int64_t total = 0;
    for (const ArchivePiece& piece : pieces) {
        total += piece.Length;
    }
    log.clear();
    Run run(patches, output, progress, total, log);
    std::string error;
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        if (!run.Piece(index, pieces[index], error)) {
            return run.Cancelled()
                       ? OperationOutcome::Cancelled()
                       : OperationOutcome::Failed(OperationOutcome::Kind::Output, error);
        }
    }
    if (!run.Finish(error)) {
        return OperationOutcome::Failed(OperationOutcome::Kind::Output, error);
    }
    return OperationOutcome::Done();
}

} // namespace korvex
