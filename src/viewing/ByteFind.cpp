/*
 * Searches bytes of any length through a callback that hands them over a piece at a time. Next
 * looks first on the side of the starting offset that the direction names, through FirstIn or
 * LastIn, and turns to the other side only when that search ends without a match or a failure.
 * Both helpers return -1 in either case, so the failed flag alone tells them apart.
 */
#include "viewing/ByteFind.h"

#include <algorithm>

namespace korvex {

int64_t ByteFind::FirstIn(const FixedFinder& finder, int64_t size, int64_t first, int64_t end,
                          const Reader& read, std::string& error, bool& failed) {
    const auto length = static_cast<int64_t>(finder.Length());
    for (int64_t at = first; at < end && at + length <= size;
         at += static_cast<int64_t>(PieceSize)) {
        // Neighbouring pieces overlap by the needle's length less one: with 4 bytes to find, a
        // piece is 1048579 bytes, so a match starting at its byte 1048575 is still whole. Near the
        // end the count is cut to what is left.
        const auto count = static_cast<std::size_t>(
            std::min<int64_t>(static_cast<int64_t>(PieceSize) + length - 1, size - at));
        const unsigned char* bytes = nullptr;
        if (!read(at, count, bytes, error)) {
            failed = true;
            return -1;
        }
        const std::size_t found = finder.Find(bytes, count, 0);
        // A first match at or past end means that none starts earlier, so the search can stop with
        // -1.
        if (found != FixedFinder::npos) {
            // The first in this piece is the first from at on.
            return at + static_cast<int64_t>(found) < end ? at + static_cast<int64_t>(found) : -1;
        }
    }
    return -1;
}

int64_t ByteFind::LastIn(const FixedFinder& finder, int64_t size, int64_t first, int64_t end,
                         const Reader& read, std::string& error, bool& failed) {
    const auto length = static_cast<int64_t>(finder.Length());
    // No match can start later than size - length: with 10 bytes and a needle of 3, end becomes 8
    // and the last start tried is 7. A needle longer than the data makes end 0 or less, and
    // nothing is read.
    end = std::min(end, size - length + 1);
    while (end > first) {
        const int64_t start = std::max(first, end - static_cast<int64_t>(PieceSize));
        const auto count = static_cast<std::size_t>(end - start + length - 1);
        const unsigned char* bytes = nullptr;
        if (!read(start, count, bytes, error)) {
            failed = true;
            return -1;
        }
        int64_t last = -1;
        // The finder only goes forward, so the last match is reached by stepping through them all.
        // Going on from found + 1 keeps overlapping ones: "aa" in "aaa" is found at 0, then at 1.
        for (std::size_t found = finder.Find(bytes, count, 0);
             found != FixedFinder::npos && start + static_cast<int64_t>(found) < end;
             found = finder.Find(bytes, count, found + 1)) {
            last = start + static_cast<int64_t>(found);
        }
        if (last >= 0) {
            return last;
        }
        end = start;
    }
    return -1;
}

ByteFind::Outcome ByteFind::Next(const FixedFinder& finder, int64_t size, int64_t from,
                                 Direction direction, const Reader& read) {
    Outcome out;
    if (finder.Length() == 0 || size <= 0) {
        return out;
    }
    // Backward from 0 has nothing before it and goes straight to the second search, which then
    // covers all the bytes.
    from = std::clamp<int64_t>(from, 0, size);
    bool failed = false;
    const bool forward = direction == Direction::Forward;
    int64_t at = forward ? FirstIn(finder, size, from, size, read, out.error, failed)
                         : LastIn(finder, size, 0, from, read, out.error, failed);
    if (at < 0 && !failed) {
        out.wrapped = true;
        // A match that starts before from and runs across it belongs to this half forward, as the
        // ranges limit only where a match starts.
        at = forward ? FirstIn(finder, size, 0, from, read, out.error, failed)
                     : LastIn(finder, size, from, size, read, out.error, failed);
    }
    if (failed) {
        out.result = Result::Failed;
        out.wrapped = false;
    } else if (at >= 0) {
        out.result = Result::Found;
        out.offset = at;
    } else {
        out.wrapped = false;
    }
    return out;
}

ByteFind::Outcome ByteFind::Next(const FixedFinder& finder, const unsigned char* data, int64_t size,
                                 int64_t from, Direction direction) {
    // Hands out pointers into data itself, so nothing is copied and no read can fail.
    return Next(finder, size, from, direction,
                [data](int64_t offset, std::size_t, const unsigned char*& bytes, std::string&) {
                    bytes = data + offset;
                    return true;
                });
}

} // namespace korvex
