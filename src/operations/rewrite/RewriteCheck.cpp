#include "operations/rewrite/RewriteCheck.h"

#include "format/BlockTables.h"
#include "operations/LogEntry.h"
#include "operations/load/QuietLoad.h"

#include "io/FileCompare.h"
#include "io/PosixFile.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace korvex {

namespace {

std::string Mismatch(int32_t block, const std::string& what) {
    return "The new archive does not read back as planned: block " + std::to_string(block) + " " +
           what + ".";
}

} // namespace

int64_t RewriteCheck::DataBytes(const RewritePlan& plan) {
    int64_t total = 0;
    for (const auto& expected : plan.Expected()) {
        for (const ArchivePiece& piece : expected.Data) {
            total += piece.Length;
        }
    }
    return total;
}

namespace {

bool CompareInto(const std::string& path, const RewritePlan& plan,
                 const std::vector<std::string>& names, Progress& progress, int64_t base,
                 int64_t total, bool& cancelled, std::string& error) {
    cancelled = false;
    BlockTables tables;
    FileError reason;
    const OperationOutcome loaded = QuietLoad(path, tables);
    if (!loaded.IsDone()) {
        error = "The new archive does not load: " + LogEntry::Reason(loaded, LogEntry::LoadAborted);
        return false;
    }
    const auto& expected = plan.Expected();
    const auto& old = plan.Old();
    if (static_cast<std::size_t>(tables.Count()) != expected.size()) {
        error = "The new archive lists " + std::to_string(tables.Count()) + " blocks instead of " +
                std::to_string(expected.size()) + ".";
        return false;
    }
    for (int32_t block = 1; block <= tables.Count(); ++block) {
        const auto index = static_cast<std::size_t>(block - 1);
        if (tables.NameOf(block) != names[index]) {
            error = Mismatch(block, "has another name");
            return false;
        }
        if (tables.EntryLength(block) != old[index].EntryLength ||
            tables.HeaderLength(block) != old[index].HeaderLength) {
            error = Mismatch(block, "has other record lengths");
            return false;
        }
        if (tables.HeaderOffset(block) != expected[index].HeaderOffset ||
            tables.DataEnd(block) != expected[index].End) {
            error = Mismatch(block, "lies elsewhere");
            return false;
        }
    }

    PosixFile file;
    if (!file.OpenForReading(path, reason)) {
        error = "Cannot read the new archive back: " + reason.Text + ".";
        return false;
    }
    const auto mine = std::make_unique<unsigned char[]>(RewriteCheck::PieceSize);
    const auto theirs = std::make_unique<unsigned char[]>(RewriteCheck::PieceSize);
    int64_t done = base;
    for (int32_t block = 1; block <= tables.Count(); ++block) {
        const auto& wanted = expected[static_cast<std::size_t>(block - 1)];
        int64_t position = tables.RangeOf(block).Start;
        for (const ArchivePiece& piece : wanted.Data) {
            int64_t offset = 0;
            // A file opened again is open only while its piece is compared.
            PieceFile opened;
            PosixFile* source = nullptr;
            if (piece.Type == ArchivePiece::Kind::File && piece.Length > 0 &&
                (source = opened.Open(piece, reason)) == nullptr) {
                error = "The new archive does not read back as planned: " + reason.Text + ".";
                return false;
            }
            if (position + piece.Length > file.Size()) {
                error = Mismatch(block, "cannot be read back");
                return false;
            }
            if (piece.Type == ArchivePiece::Kind::File && source != nullptr) {
                if (piece.Offset + piece.Length > source->Size()) {
                    error = Mismatch(block, "has a source that changed while it was written");
                    return false;
                }
                bool stopped = false;
                const auto result = FileCompare::Compare(
                    file.Descriptor(), position, source->Descriptor(), piece.Offset, piece.Length,
                    [&](int64_t length) {
                        done += length;
                        return progress.Advance(done, total);
                    },
                    stopped, offset);
                if (stopped) {
                    cancelled = true;
                    return false;
                }
                if (result == FileCompare::Result::Different) {
                    error = Mismatch(block, "holds other bytes than planned");
                    return false;
                }
                if (result == FileCompare::Result::Gone) {
                    error = Mismatch(block, "has a source that changed while it was written");
                    return false;
                }
                position += offset;
            }
            for (; offset < piece.Length;) {
                const int64_t length = std::min(RewriteCheck::PieceSize, piece.Length - offset);
                const auto count = static_cast<std::size_t>(length);
                std::size_t got = 0;
                if (!file.ReadAt(position, mine.get(), count, got, reason) || got != count) {
                    error = Mismatch(block, "cannot be read back");
                    return false;
                }
                if (piece.Type == ArchivePiece::Kind::File) {
                    if (!source->ReadAt(piece.Offset + offset, theirs.get(), count, got, reason) ||
                        got != count) {
                        error = Mismatch(block, "has a source that changed while it was written");
                        return false;
                    }
                } else if (piece.Type == ArchivePiece::Kind::Bytes) {
                    std::memcpy(theirs.get(), piece.Bytes.data() + offset, count);
                } else {
                    error = Mismatch(block, "has no source to compare with");
                    return false;
                }
                if (std::memcmp(mine.get(), theirs.get(), count) != 0) {
                    error = Mismatch(block, "holds other bytes than planned");
                    return false;
                }
                offset += length;
                position += length;
                done += length;
                if (!progress.Advance(done, total)) {
                    cancelled = true;
                    return false;
                }
            }
        }
    }
    return true;
}

} // namespace

OperationOutcome RewriteCheck::Compare(const std::string& path, const RewritePlan& plan,
                                       const std::vector<std::string>& names, Progress& progress,
                                       int64_t base, int64_t total) {
    bool cancelled = false;
    std::string error;
    if (CompareInto(path, plan, names, progress, base, total, cancelled, error)) {
        return OperationOutcome::Done();
    }
    return cancelled ? OperationOutcome::Cancelled()
                     : OperationOutcome::Failed(OperationOutcome::Kind::Archive, error);
}

} // namespace korvex
