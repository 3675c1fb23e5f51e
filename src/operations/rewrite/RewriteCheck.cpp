/*
 * Checks a freshly written archive in stages, from cheap to costly, and stops at the first
 * difference with a sentence that describes it. Compare wraps CompareInto, which loads the
 * directory, holds its records to the plan, checks that the log is gapless, traces each block's
 * data to its source, and finally rereads and hashes the stretches not marked as the kernel's. The
 * order matters: the count check allows indexing by block, and the log check allows TakenFrom to
 * search the log and index the plan's pieces. One buffer serves both reading stages.
 */
#include "operations/rewrite/RewriteCheck.h"

#include "format/BlockTables.h"
#include "operations/LogEntry.h"
#include "operations/load/QuietLoad.h"

#include "io/PosixFile.h"
#include "io/copy/ByteHash.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

namespace korvex {

namespace {

// The caller's words complete the sentence, so they start with a verb and carry no full stop:
// block 3 with "lies elsewhere" ends in "block 3 lies elsewhere."
std::string Mismatch(int32_t block, const std::string& what) {
    return "The new archive does not read back as planned: block " + std::to_string(block) + " " +
           what + ".";
}

} // namespace

// CompareInto advances its progress by this same sum, so a caller that sets total to base plus
// this result sees the progress end exactly at total.
int64_t RewriteCheck::OwnBytes(const WriteLog& log) {
    int64_t total = 0;
    for (const WrittenStretch& stretch : log) {
        total += stretch.Kernel ? 0 : stretch.Length;
    }
    return total;
}

namespace {

// The extents (header and data) of the new archive's blocks, by offset, to
// name the block a stretch of the file belongs to.
class Extents {
public:
    explicit Extents(const BlockTables& tables) {
        for (int32_t block = 1; block <= tables.Count(); ++block) {
            extents_.push_back({tables.HeaderOffset(block), tables.DataEnd(block), block});
        }
        // BlockAt's binary search needs this order; the directory's own order need not follow the
        // offsets.
        std::sort(extents_.begin(), extents_.end(),
                  [](const Extent& a, const Extent& b) { return a.from < b.from; });
    }

    // The block whose extent holds position, 0 when none does (or when the
    // one starting closest before it ends before it).
    int32_t BlockAt(int64_t position) const {
        // Finds the first extent that starts after position, so the one before it is the only
        // candidate. With extents [100, 200) and [200, 260), position 200 belongs to the second,
        // and 260 to none because the ends are exclusive.
        const auto after =
            std::upper_bound(extents_.begin(), extents_.end(), position,
                             [](int64_t at, const Extent& extent) { return at < extent.from; });
        // The test against begin() must come first, as there is no previous extent to look at when
        // position lies before them all.
        if (after != extents_.begin() && position < std::prev(after)->to) {
            return std::prev(after)->block;
        }
        return 0;
    }

private:
    struct Extent {
        int64_t from;
        int64_t to;
        int32_t block;
    };
    std::vector<Extent> extents_;
};

// The sentence for a stretch [from, to) that does not read back as written:
// it names the blocks whose extents it meets.
std::string OtherBytesAt(const Extents& extents, int64_t from, int64_t to) {
    const int32_t first = extents.BlockAt(from);
    // The end is exclusive, so the last byte of the stretch is at to - 1; looking up to itself
    // could name the following block.
    const int32_t last = extents.BlockAt(to - 1);
    if (first > 0 && first == last) {
        return Mismatch(first, "holds other bytes than planned");
    }
    if (first > 0 && last > 0) {
        return "The new archive does not read back as planned: blocks " + std::to_string(first) +
               " to " + std::to_string(last) + " hold other bytes than planned.";
    }
    // At least one end of the stretch lies in no block's extent, for instance in the directory, so
    // offsets are given instead of block numbers.
    return "The new archive does not read back as planned: the bytes from offset " +
           std::to_string(from) + " to " + std::to_string(to) + " are not those written.";
}

// Zeroes the patched positions of bytes, which hold [at, at + length).
void ZeroPatched(const std::vector<FieldPatch>& patches, unsigned char* bytes, int64_t at,
                 int64_t length) {
    // Starts at the first patch that ends after at, which may begin before it. For at = 100, a
    // patch at 98 is included and its last two bytes, 100 and 101, are zeroed; a patch at 96 ends
    // at 100 and is passed over.
    auto patch = std::lower_bound(
        patches.begin(), patches.end(), at,
        [](const FieldPatch& p, int64_t position) { return p.Position + 4 <= position; });
    for (; patch != patches.end() && patch->Position < at + length; ++patch) {
        for (int64_t b = 0; b < 4; ++b) {
            const int64_t position = patch->Position + b;
            // A patch can straddle either edge of the stretch, so each of its four bytes is tested
            // alone; without this the write could land outside the stretch's bytes.
            if (position >= at && position < at + length) {
                bytes[static_cast<std::size_t>(position - at)] = 0;
            }
        }
    }
}

// Whether the log says the bytes [position, position + length) of the new
// archive came from the file piece's bytes from offset on.
bool TakenFrom(const RewritePlan& plan, const WriteLog& log, const ArchivePiece& piece,
               int64_t position) {
    const int64_t end = position + piece.Length;
    // Finds the first stretch that ends after position. This relies on the log being in order of
    // Output, which CompareInto has checked before it calls here.
    auto stretch =
        std::upper_bound(log.begin(), log.end(), position, [](int64_t at, const WrittenStretch& s) {
            return at < s.Output + s.Length;
        });
    // One piece may have been written in several stretches, so at moves from stretch to stretch
    // until the piece is covered.
    int64_t at = position;
    for (; at < end && stretch != log.end(); ++stretch) {
        if (stretch->Output > at) {
            return false;
        }
        const ArchivePiece& source = plan.Pieces()[stretch->Piece];
        // Translates the output position back to an offset in the source. If a stretch at output
        // 1000 starts 0 bytes into a piece with Offset 300, output position 1040 came from source
        // offset 340, and the planned piece must give the same number.
        const int64_t sourceAt = source.Offset + stretch->PieceOffset + (at - stretch->Output);
        if (source.Type != ArchivePiece::Kind::File || source.File != piece.File ||
            source.Source != piece.Source || sourceAt != piece.Offset + (at - position)) {
            return false;
        }
        at = stretch->Output + stretch->Length;
    }
    // The log may run out before the piece is covered; the part left over then has no known origin
    // and the answer is false.
    return at >= end;
}

bool CompareInto(const std::string& path, const RewritePlan& plan, const WriteLog& log,
                 const std::vector<std::string>& names, Progress& progress, int64_t base,
                 int64_t total, bool& cancelled, std::string& error) {
    // Separates the two ways of returning false: a stop by the progress sets this and leaves error
    // empty, any other way fills error.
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
    // Must precede the loop below, which uses the block number to index the plan's lists. names is
    // indexed the same way and needs an entry for each block.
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
        // A rewrite moves offsets but keeps the lengths of the records, so these are compared with
        // the old places and not with the expected ones.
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
    // The log covers the new archive from its first byte to its last, one
    // stretch after the other.
    int64_t logged = 0;
    for (const WrittenStretch& stretch : log) {
        // Besides the gap, this checks the piece index, which TakenFrom later uses without a test
        // of its own.
        if (stretch.Output != logged || stretch.Piece >= plan.Pieces().size()) {
            error = "The new archive does not read back as planned: its writing left a gap at "
                    "offset " +
                    std::to_string(logged) + ".";
            return false;
        }
        logged += stretch.Length;
    }
    // Both totals must match: the log's, so that no tail goes unrecorded, and the file's, so that
    // nothing is missing or left over behind the logged bytes.
    if (logged != plan.NewSize() || file.Size() != plan.NewSize()) {
        error = "The new archive does not read back as planned: it holds " +
                std::to_string(file.Size()) + " bytes instead of " +
                std::to_string(plan.NewSize()) + ".";
        return false;
    }

    // Every block's data from its planned source: bytes held in memory are
    // compared here; a file's bytes must be what the log says was written
    // from that file at that offset.
    const auto mine = std::make_unique<unsigned char[]>(RewriteCheck::PieceSize);
    for (int32_t block = 1; block <= tables.Count(); ++block) {
        const auto& wanted = expected[static_cast<std::size_t>(block - 1)];
        int64_t position = tables.RangeOf(block).Start;
        for (const ArchivePiece& piece : wanted.Data) {
            // An empty piece has nothing to compare, and skipping it here also keeps one of
            // another kind from being refused below.
            if (piece.Length == 0) {
                continue;
            }
            if (position + piece.Length > file.Size()) {
                error = Mismatch(block, "cannot be read back");
                return false;
            }
            if (piece.Type == ArchivePiece::Kind::File) {
                if (!TakenFrom(plan, log, piece, position)) {
                    error = Mismatch(block, "holds other bytes than planned");
                    return false;
                }
            } else if (piece.Type == ArchivePiece::Kind::Bytes) {
                // Compared in steps of the buffer's size. Patches need no care here, since
                // RewritePlan::Make refuses to move an offset that lies in a block's data. These
                // reads do not advance the progress.
                for (int64_t offset = 0; offset < piece.Length;) {
                    const auto count = static_cast<std::size_t>(
                        std::min(RewriteCheck::PieceSize, piece.Length - offset));
                    std::size_t got = 0;
                    if (!file.ReadAt(position + offset, mine.get(), count, got, reason) ||
                        got != count) {
                        error = Mismatch(block, "cannot be read back");
                        return false;
                    }
                    if (std::memcmp(mine.get(), piece.Bytes.data() + offset, count) != 0) {
                        error = Mismatch(block, "holds other bytes than planned");
                        return false;
                    }
                    offset += static_cast<int64_t>(count);
                }
            } else {
                error = Mismatch(block, "has no source to compare with");
                return false;
            }
            position += piece.Length;
        }
    }

    // Every byte the program wrote itself, read back in reads of up to
    // PieceSize over runs of its stretches, against the hash taken while it
    // was written.
    const Extents extents(tables);
    int64_t done = base;
    for (std::size_t first = 0; first < log.size();) {
        if (log[first].Kernel) {
            ++first;
            continue;
        }
        // Joins neighbouring stretches into one read as long as they fit PieceSize together. Of
        // stretches of 600, 300 and 200 KiB, the first two are read at once (900 KiB); the third
        // would make 1100 KiB and starts the next read.
        std::size_t last = first + 1;
        while (last < log.size() && !log[last].Kernel &&
               log[last].Output + log[last].Length - log[first].Output <= RewriteCheck::PieceSize) {
            ++last;
        }
        const int64_t from = log[first].Output;
        const auto count =
            static_cast<std::size_t>(log[last - 1].Output + log[last - 1].Length - from);
        std::size_t got = 0;
        if (!file.ReadAt(from, mine.get(), count, got, reason) || got != count) {
            error = "Cannot read the new archive back: " +
                    (reason.Text.empty() ? std::string("it ended early") : reason.Text) + ".";
            return false;
        }
        // The read is joined but the hashes are per stretch, so each is checked on its own part of
        // the buffer, and a difference is pinned to that stretch.
        for (std::size_t i = first; i < last; ++i) {
            unsigned char* bytes = mine.get() + (log[i].Output - from);
            // Must come before the hash: the file holds the new offsets at these positions, while
            // the logged hash leaves them out.
            ZeroPatched(plan.Patches(), bytes, log[i].Output, log[i].Length);
            if (HashBytes(bytes, static_cast<std::size_t>(log[i].Length)) != log[i].Hash) {
                error = OtherBytesAt(extents, log[i].Output, log[i].Output + log[i].Length);
                return false;
            }
        }
        done += static_cast<int64_t>(count);
        if (!progress.Advance(done, total)) {
            cancelled = true;
            return false;
        }
        first = last;
    }
    return true;
}

} // namespace

OperationOutcome RewriteCheck::Compare(const std::string& path, const RewritePlan& plan,
                                       const WriteLog& log, const std::vector<std::string>& names,
                                       Progress& progress, int64_t base, int64_t total) {
    bool cancelled = false;
    std::string error;
    if (CompareInto(path, plan, log, names, progress, base, total, cancelled, error)) {
        return OperationOutcome::Done();
    }
    // cancelled is looked at first, because a stop leaves no error text to report.
    return cancelled ? OperationOutcome::Cancelled()
                     : OperationOutcome::Failed(OperationOutcome::Kind::Archive, error);
}

} // namespace korvex
