/*
 * Plans how to replace the data of some blocks while the rest of the archive keeps its bytes,
 * apart from the offsets that have to move. PlacesOf records where the old blocks lie; Make checks
 * the replacements against these places, derives from the changes of size how far each old
 * position shifts, and fills the plan with expected places, patches and pieces. Make reads no
 * file: it only cuts and arranges descriptions of sources. ReadPlanned then gives bytes of the
 * planned archive by reading the pieces and laying the patches over them.
 */
#include "operations/rewrite/RewritePlan.h"

#include "format/ArchiveHeader.h"
#include "format/ByteOrder.h"
#include "format/Int32Math.h"

#include <algorithm>
#include <map>

namespace korvex {

namespace {

// Takes the index from 0 and shows the block number from 1.
std::string BlockText(std::size_t index) {
    return "block " + std::to_string(index + 1);
}

// The pieces of content (starting at offset 0) that hold [from, to).
class Slicer {
public:
    explicit Slicer(const std::vector<ArchivePiece>& content) : content_(content) {
        int64_t position = 0;
        for (const ArchivePiece& piece : content) {
            // The running sum gives each piece its start within the content; a piece of length 0
            // shares its start with the next one.
            starts_.push_back(position);
            position += piece.Length;
        }
        size_ = position;
    }

    int64_t Size() const { return size_; }

    void Append(int64_t from, int64_t to, std::vector<ArchivePiece>& out) const {
        // The range is clamped to the content, so a caller may pass one that reaches past the end
        // and gets only what exists; an empty or reversed range adds nothing.
        from = std::max<int64_t>(from, 0);
        to = std::min(to, size_);
        if (from >= to) {
            return;
        }
        // Finds the last piece that starts at or before from. Since starts_ begins with 0 and from
        // is not negative here, there is one; among equal starts the last is taken, which passes
        // over empty pieces.
        auto index = static_cast<std::size_t>(
            std::upper_bound(starts_.begin(), starts_.end(), from) - starts_.begin() - 1);
        for (; index < content_.size() && starts_[index] < to; ++index) {
            const ArchivePiece& piece = content_[index];
            const int64_t start = std::max(from, starts_[index]);
            const int64_t end = std::min(to, starts_[index] + piece.Length);
            if (start >= end) {
                continue;
            }
            // Cutting the front off a piece moves its source as well. For a file piece with Offset
            // 1000 that starts at 200 in the content, the range [250, 300) gives skip 50, hence
            // Offset 1050 and Length 50.
            const int64_t skip = start - starts_[index];
            // Starts from a copy so that the fields which name the source carry over; only the
            // length and the place or the bytes are adjusted.
            ArchivePiece part = piece;
            part.Length = end - start;
            if (piece.Type == ArchivePiece::Kind::File) {
                part.Offset = piece.Offset + skip;
            } else if (piece.Type == ArchivePiece::Kind::Bytes) {
                part.Bytes = piece.Bytes.substr(static_cast<std::size_t>(skip),
                                                static_cast<std::size_t>(part.Length));
            }
            out.push_back(std::move(part));
        }
    }

private:
    // Held by reference, so the content must outlive the Slicer.
    const std::vector<ArchivePiece>& content_;
    std::vector<int64_t> starts_;
    int64_t size_ = 0;
};

// Whether [from, to) meets one of a set of ranges, skipping the range of one
// block: ranges sorted by start, with the two largest ends of each prefix.
class RangeSet {
public:
    struct Range {
        int64_t from;
        int64_t to;
        std::size_t owner;
    };

    explicit RangeSet(std::vector<Range> ranges) : ranges_(std::move(ranges)) {
        std::sort(ranges_.begin(), ranges_.end(),
                  [](const Range& a, const Range& b) { return a.from < b.from; });
        Best best;
        for (const Range& range : ranges_) {
            // Keeps the largest end with its owner, and the runner-up. The ranges [0, 50), [10,
            // 90) and [20, 60) give largest ends of 50, 90 and 90, with 50 and then 60 as second.
            // The runner-up belongs to another owner only because each owner has at most one
            // range.
            if (range.to > best.first) {
                best.second = best.first;
                best.first = range.to;
                best.owner = range.owner;
            } else if (range.to > best.second) {
                best.second = range.to;
            }
            prefix_.push_back(best);
        }
    }

    // True when a range not owned by skip meets [from, to); an empty
    // [from, from) meets a range that holds from strictly inside.
    bool Meets(int64_t from, int64_t to, std::size_t skip) const {
        const bool empty = from >= to;
        const int64_t limit = empty ? from : to;
        // Counts the ranges that start before the limit. Only these can meet the query, and
        // whether one does depends on the largest end among them.
        const auto count = static_cast<std::size_t>(
            std::lower_bound(ranges_.begin(), ranges_.end(), limit,
                             [](const Range& range, int64_t value) { return range.from < value; }) -
            ranges_.begin());
        if (count == 0) {
            return false;
        }
        const Best& best = prefix_[count - 1];
        // If the largest end is the skipped block's own, the runner-up decides. With the ranges
        // [0, 50), [10, 90) and [20, 60), skipping the second for the query [55, 70) leaves 60,
        // which is beyond 55, so it meets.
        const int64_t end = best.owner == skip ? best.second : best.first;
        return end > from;
    }

private:
    struct Best {
        // Lower than a real end, so when the skipped range is the only candidate the runner-up
        // cannot make Meets true.
        int64_t first = INT64_MIN;
        int64_t second = INT64_MIN;
        std::size_t owner = SIZE_MAX;
    };
    std::vector<Range> ranges_;
    std::vector<Best> prefix_;
};

} // namespace

std::vector<BlockPlace> RewritePlan::PlacesOf(const BlockTables& tables) {
    std::vector<BlockPlace> places;
    places.reserve(static_cast<std::size_t>(tables.Count()));
    // The offsets of the entries are not taken from the tables but summed up from the start of the
    // directory, so the blocks must be visited in directory order.
    int64_t position = ArchiveHeader::DirectoryStart;
    for (int32_t block = 1; block <= tables.Count(); ++block) {
        BlockPlace place;
        place.EntryOffset = position;
        place.EntryLength = tables.EntryLength(block);
        place.HeaderOffset = tables.HeaderOffset(block);
        place.HeaderLength = tables.HeaderLength(block);
        place.End = tables.DataEnd(block);
        place.Name = std::string(tables.NameOf(block));
        // The entry's length does not count its own 4-byte field: with a length of 20, the next
        // entry starts 24 bytes further on.
        position += static_cast<int64_t>(place.EntryLength) + 4;
        places.push_back(std::move(place));
    }
    return places;
}

bool RewritePlan::Make(const std::vector<BlockPlace>& old, const std::vector<ArchivePiece>& content,
                       const std::vector<Replacement>& replacements, RewritePlan& plan,
                       std::string& error) {
    // Drops what an earlier call left. After a failure the plan may be partly filled, so it is to
    // be used only when Make returned true.
    plan = RewritePlan{};
    plan.old_ = old;
    const Slicer slicer(content);
    const int64_t oldSize = slicer.Size();

    // Keyed by index from 0. The pieces are pointed to, not copied, and belong to replacements,
    // which stays in place during the call.
    std::map<std::size_t, const ArchivePiece*> replaced;
    for (const Replacement& replacement : replacements) {
        if (replacement.Block < 1 || static_cast<std::size_t>(replacement.Block) > old.size()) {
            error = "There is no block " + std::to_string(replacement.Block) + ".";
            return false;
        }
        const auto index = static_cast<std::size_t>(replacement.Block - 1);
        // emplace leaves an existing key alone and reports it, which is how a block given twice is
        // found.
        if (!replaced.emplace(index, &replacement.Content).second) {
            error = "Block " + std::to_string(replacement.Block) + " is given more than once.";
            return false;
        }
    }

    // The header and the directory: every entry up to its O field at least;
    // the last entry's L leads nowhere, so only its O field counts.
    int64_t directoryEnd = ArchiveHeader::RecordSize;
    for (std::size_t i = 0; i < old.size(); ++i) {
        const BlockPlace& place = old[i];
        // The O field takes bytes 8 to 11 of an entry, hence 12. An entry of length 4 would take
        // up 8 bytes and is counted as 12; one of length 20 counts as 24.
        const int64_t length =
            i + 1 < old.size() ? std::max<int64_t>(place.EntryLength + 4, 12) : 12;
        directoryEnd = std::max(directoryEnd, place.EntryOffset + length);
    }
    std::vector<RangeSet::Range> extents;
    std::vector<RangeSet::Range> data;
    for (std::size_t i = 0; i < old.size(); ++i) {
        extents.push_back({old[i].HeaderOffset, old[i].ExtentEnd(), i});
        // Blocks without data are left out, so dataSet holds only stretches that really contain
        // bytes.
        if (old[i].End > old[i].Start()) {
            data.push_back({old[i].Start(), old[i].End, i});
        }
    }
    const RangeSet extentSet(std::move(extents));
    const RangeSet dataSet(std::move(data));

    // Each replaced block's old end and change of size, by old end.
    std::vector<std::pair<int64_t, int64_t>> changes;
    // Only blocks to be replaced must pass these tests; an odd place in an untouched block does
    // not by itself prevent the rewrite.
    for (const auto& [index, piece] : replaced) {
        const BlockPlace& place = old[index];
        const std::string what = "Block " + std::to_string(index + 1);
        if (place.End < place.Start()) {
            error = what + " has a negative size (" + std::to_string(place.End - place.Start()) +
                    "); there is no data to replace.";
            return false;
        }
        if (place.HeaderOffset < directoryEnd) {
            error = what + " overlaps the archive's header or directory.";
            return false;
        }
        if (place.End > oldSize) {
            error = what + "'s data ends past the end of the archive.";
            return false;
        }
        // The block's own index is skipped, as its extent would otherwise meet itself.
        if (extentSet.Meets(place.HeaderOffset, place.ExtentEnd(), index)) {
            error = what + " overlaps another block, so the offsets to move are ambiguous.";
            return false;
        }
        // A replacement of the same length moves nothing and is left out of changes, but the block
        // still gets its new data.
        const int64_t delta = piece->Length - (place.End - place.Start());
        if (delta != 0) {
            changes.emplace_back(place.End, delta);
        }
    }
    std::sort(changes.begin(), changes.end());
    // sums[n] is the total shift after the first n changes. Changes of +20 at old end 500 and -50
    // at 900 give the sums 0, 20 and -30.
    std::vector<int64_t> sums(changes.size() + 1, 0);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        sums[i + 1] = sums[i] + changes[i].second;
    }
    const auto shift = [&](int64_t position) {
        // INT64_MAX makes a change that ends exactly at position count as well, so what follows
        // directly behind a replaced block moves with it. With +20 at 500 and -50 at 900, position
        // 499 stays, 500 becomes 520 and 900 becomes 870.
        const auto count = static_cast<std::size_t>(
            std::upper_bound(changes.begin(), changes.end(), std::make_pair(position, INT64_MAX)) -
            changes.begin());
        return position + sums[count];
    };

    std::vector<std::pair<int64_t, int32_t>> moves; // old position, new value
    plan.expected_.reserve(old.size());
    for (std::size_t i = 0; i < old.size(); ++i) {
        const BlockPlace& place = old[i];
        const auto found = replaced.find(i);
        const int64_t newOffset = shift(place.HeaderOffset);
        // A replaced block's data starts where its header now ends; its old
        // start is its old end when it was empty, which must not move it.
        const int64_t newEnd = found != replaced.end()
                                   ? newOffset + place.HeaderLength + 4 + found->second->Length
                                   : shift(place.End);
        // Tested in 64 bits before the casts below, which would otherwise cut the values. The
        // start of the data is tested too, since it can be larger than the end when an untouched
        // block has a negative size.
        if (!FitsInt32(newOffset) || !FitsInt32(newEnd) ||
            !FitsInt32(newOffset + place.HeaderLength + 4)) {
            error = "The new archive's offsets leave the 32-bit range: " + BlockText(i) +
                    " would end at offset " + std::to_string(newEnd) + ".";
            return false;
        }
        if (newOffset != place.HeaderOffset) {
            // The offset of the header is stored 8 bytes into the directory entry, and the end of
            // the data 8 bytes into the block's header. Both are noted at their old positions, so
            // that the checks below can compare them with the old layout.
            moves.emplace_back(place.EntryOffset + 8, static_cast<int32_t>(newOffset));
        }
        if (newEnd != place.End) {
            moves.emplace_back(static_cast<int64_t>(place.HeaderOffset) + 8,
                               static_cast<int32_t>(newEnd));
        }
        ExpectedBlock expected;
        expected.HeaderOffset = static_cast<int32_t>(newOffset);
        expected.End = static_cast<int32_t>(newEnd);
        if (found != replaced.end()) {
            expected.Replaced = true;
            expected.Data.push_back(*found->second);
        } else if (place.End > place.Start()) {
            // An untouched block keeps its old bytes, described as slices of the old content.
            // Without data, or with a negative size, the list stays empty.
            slicer.Append(place.Start(), place.End, expected.Data);
        }
        plan.expected_.push_back(std::move(expected));
    }

    std::sort(moves.begin(), moves.end());
    // Two entries that point to the same header ask for the same change twice, which is harmless
    // and reduced to one. Equal positions with different values remain and are refused below.
    moves.erase(std::unique(moves.begin(), moves.end()), moves.end());
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const int64_t position = moves[i].first;
        // Each offset takes 4 bytes, so after sorting a look at the next move is enough: moves at
        // 108 and 110 collide, moves at 108 and 112 do not.
        if (i + 1 < moves.size() && moves[i + 1].first < position + 4) {
            error = "Two offsets to move share bytes at offset " + std::to_string(position) +
                    ", so the new archive cannot hold both.";
            return false;
        }
        if (position < 0 || position + 4 > oldSize) {
            error = "An offset to move lies outside the archive (at offset " +
                    std::to_string(position) + ").";
            return false;
        }
        // SIZE_MAX is no block's index, so no block is skipped: an offset may not lie in the data
        // of its own block either.
        if (dataSet.Meets(position, position + 4, SIZE_MAX)) {
            error = "An offset to move lies inside a block's data (at offset " +
                    std::to_string(position) + ").";
            return false;
        }
        // Patches hold positions in the new archive. As the moves lie outside the old data,
        // shifting keeps them sorted, and the binary searches in ReadPlanned and in RewriteCheck
        // depend on that.
        plan.patches_.push_back({shift(position), moves[i].second});
    }

    int64_t cursor = 0;
    for (const auto& [index, piece] : replaced) {
        slicer.Append(cursor, old[index].Start(), plan.pieces_);
        if (piece->Length > 0) {
            plan.pieces_.push_back(*piece);
        }
        cursor = old[index].End;
    }
    slicer.Append(cursor, oldSize, plan.pieces_);
    // The last sum is the total of all changes of size, 0 when each replacement is as long as the
    // data it replaces.
    plan.newSize_ = oldSize + sums.back();
    return true;
}

bool RewritePlan::ReadPlanned(int64_t position, std::size_t count, std::string& bytes,
                              std::string& error) const {
    // Positions beyond the planned end are not an error; their bytes simply stay zero.
    bytes.assign(count, '\0');
    int64_t start = 0;
    for (const ArchivePiece& piece : pieces_) {
        // Intersects the request with the piece, both in positions of the new archive. A request
        // for [90, 130) and a piece at [100, 120) give [100, 120), written 10 bytes into the
        // result.
        const int64_t from = std::max(position, start);
        const int64_t to = std::min(position + static_cast<int64_t>(count), start + piece.Length);
        if (from < to) {
            char* destination = bytes.data() + (from - position);
            const auto length = static_cast<std::size_t>(to - from);
            if (piece.Type == ArchivePiece::Kind::Bytes) {
                piece.Bytes.copy(destination, length, static_cast<std::size_t>(from - start));
            } else if (piece.Type == ArchivePiece::Kind::File) {
                std::size_t got = 0;
                PieceFile opened;
                FileError failure;
                PosixFile* file = opened.Open(piece, failure);
                if (file == nullptr || !file->ReadAt(piece.Offset + (from - start),
                                                     reinterpret_cast<unsigned char*>(destination),
                                                     length, got, failure)) {
                    error = failure.Text;
                    return false;
                }
            }
        }
        start += piece.Length;
        // The pieces lie one behind the other, so once one reaches the end of the request the
        // later ones cannot contribute.
        if (start >= position + static_cast<int64_t>(count)) {
            break;
        }
    }
    // The patches are sorted by position: only those from the first that
    // reaches position on can touch the bytes, so a read of each entry of a
    // large directory does not go through all of them.
    const auto first = std::lower_bound(
        patches_.begin(), patches_.end(), position,
        [](const FieldPatch& patch, int64_t at) { return patch.Position + 4 <= at; });
    // Runs after the pieces are read, because the patches must overwrite the old offsets that came
    // with the source bytes.
    for (auto patch = first;
         patch != patches_.end() && patch->Position < position + static_cast<int64_t>(count);
         ++patch) {
        unsigned char value[4];
        WriteInt32LE(value, patch->Value);
        for (int64_t b = 0; b < 4; ++b) {
            // A patch can reach over either end of the request, so only the bytes inside are set.
            // For position 100 and a patch at 98, its third and fourth bytes land at 0 and 1.
            const int64_t at = patch->Position + b - position;
            if (at >= 0 && at < static_cast<int64_t>(count)) {
                bytes[static_cast<std::size_t>(at)] = static_cast<char>(value[b]);
            }
        }
    }
    return true;
}

} // namespace korvex
