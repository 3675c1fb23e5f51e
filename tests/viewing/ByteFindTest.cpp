/*
 * Checks ByteFind::Next against the plain answer of std::string's find and rfind. FindIn and Naive
 * get the same bytes, needle, start and direction, and must agree on the offset and on whether the
 * search went round. The first test does this over random letters, the second puts one needle
 * around the edges of pieces and of the data, and the third hands in a reader that fails, to keep
 * a failure apart from a miss.
 */
#include "viewing/ByteFind.h"
#include "operations/search/FixedFinder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace korvex::test {
namespace {

using Direction = ByteFind::Direction;

// What the viewers' find must give, the plain way: forward the first at or
// after from, else the first at all; backward the last before from, else
// the last at all.
struct Expected {
    // -1 stands for no occurrence, so a plain Expected{} is a miss and offset >= 0 means found.
    int64_t offset = -1;
    bool wrapped = false;
};

Expected Naive(const std::string& data, const std::string& needle, int64_t from, Direction way) {
    if (way == Direction::Forward) {
        std::size_t at = data.find(needle, static_cast<std::size_t>(from));
        if (at != std::string::npos) {
            return {static_cast<int64_t>(at), false};
        }
        // Nothing starts at or after from, so a hit here lies before it and has gone round.
        at = data.find(needle);
        return at == std::string::npos ? Expected{} : Expected{static_cast<int64_t>(at), true};
    }
    // With from at 0, from - 1 cast to size_t would be npos, and rfind would search the whole
    // string and give a wrapped hit as a plain one.
    if (from > 0) {
        // rfind bounds where a match starts, not where it ends: with from at 10, a match at 9
        // counts even when it runs past 10.
        const std::size_t at = data.rfind(needle, static_cast<std::size_t>(from - 1));
        if (at != std::string::npos) {
            return {static_cast<int64_t>(at), false};
        }
    }
    const std::size_t at = data.rfind(needle);
    return at == std::string::npos || static_cast<int64_t>(at) < from
               ? Expected{}
               : Expected{static_cast<int64_t>(at), true};
}

ByteFind::Outcome FindIn(const std::string& data, const std::string& needle, int64_t from,
                         Direction way) {
    return ByteFind::Next(FixedFinder(needle), reinterpret_cast<const unsigned char*>(data.data()),
                          static_cast<int64_t>(data.size()), from, way);
}

TEST(ByteFindTest, AgreesWithAPlainSearchAcrossPieces) {
    // Three pieces and a bit of two letters, so occurrences lie across the
    // pieces' edges; needles of several lengths, rare and common.
    std::mt19937 random(7);
    std::string data(3 * ByteFind::PieceSize + 1234, 'a');
    for (char& byte : data) {
        // About one letter in five is b, so the short needles turn up often while the longest run
        // of b is all but sure to be missing.
        byte = (random() % 5 == 0) ? 'b' : 'a';
    }
    for (const std::string needle : {"b", "bab", "abbba", "bbbbbbbb", "bbbbbbbbbbbbbbbbbbbbbb"}) {
        for (int i = 0; i < 40; ++i) {
            // The + 1 lets from be data.size(), just past the last byte, where a forward search
            // can only go round.
            const auto from = static_cast<int64_t>(random() % (data.size() + 1));
            for (const Direction way : {Direction::Forward, Direction::Backward}) {
                const Expected expected = Naive(data, needle, from, way);
                const ByteFind::Outcome got = FindIn(data, needle, from, way);
                SCOPED_TRACE(needle + " from " + std::to_string(from) +
                             (way == Direction::Forward ? " forward" : " backward"));
                ASSERT_EQ(got.result == ByteFind::Result::Found, expected.offset >= 0);
                if (expected.offset >= 0) {
                    EXPECT_EQ(got.offset, expected.offset);
                    EXPECT_EQ(got.wrapped, expected.wrapped);
                }
            }
        }
    }
}

TEST(ByteFindTest, EdgesOfPiecesAndOfTheData) {
    struct Case {
        const char* what;
        int64_t at; // where the needle is put in zeros
        int64_t from;
        Direction way;
        int64_t found; // -1: not found
        bool wrapped;
    };
    const int64_t piece = ByteFind::PieceSize;
    const int64_t size = 2 * piece + 10;
    // The needle is four bytes, so piece - 2 puts two on each side of the first edge, and size - 4
    // is the last place where it fits.
    const Case cases[] = {
        {"across the first edge, forward", piece - 2, 0, Direction::Forward, piece - 2, false},
        {"across the first edge, backward", piece - 2, size, Direction::Backward, piece - 2, false},
        {"just before from, backward", piece - 2, piece - 1, Direction::Backward, piece - 2, false},
        {"at from, backward goes round", piece - 2, piece - 2, Direction::Backward, piece - 2,
         true},
        {"at from, forward", piece - 2, piece - 2, Direction::Forward, piece - 2, false},
        {"past from, forward goes round", 5, 6, Direction::Forward, 5, true},
        {"at the very end", size - 4, 0, Direction::Forward, size - 4, false},
        {"at the very end, backward from 0", size - 4, 0, Direction::Backward, size - 4, true},
        {"at the very start, backward from the end", 0, size, Direction::Backward, 0, false},
    };
    for (const Case& c : cases) {
        std::string data(static_cast<std::size_t>(size), '\0');
        data.replace(static_cast<std::size_t>(c.at), 4, "\x01\x02\x03\x04");
        const ByteFind::Outcome got = FindIn(data, "\x01\x02\x03\x04", c.from, c.way);
        SCOPED_TRACE(c.what);
        ASSERT_EQ(got.result, ByteFind::Result::Found);
        EXPECT_EQ(got.offset, c.found);
        EXPECT_EQ(got.wrapped, c.wrapped);
    }
    // Misses: a needle absent from the data, no data at all, and a needle longer than the data.
    EXPECT_EQ(FindIn(std::string(100, 'x'), "y", 50, Direction::Forward).result,
              ByteFind::Result::NotFound);
    EXPECT_EQ(FindIn(std::string(), "y", 0, Direction::Backward).result,
              ByteFind::Result::NotFound);
    EXPECT_EQ(FindIn("ab", "abc", 0, Direction::Forward).result, ByteFind::Result::NotFound);
}

TEST(ByteFindTest, AFailedReadIsAFailureNotAMiss) {
    int reads = 0;
    const ByteFind::Outcome got =
        ByteFind::Next(FixedFinder("x"), 3 * ByteFind::PieceSize, 0, Direction::Forward,
                       [&](int64_t offset, std::size_t, const unsigned char*&, std::string& error) {
                           ++reads;
                           error = "read failed at " + std::to_string(offset);
                           return false;
                       });
    EXPECT_EQ(got.result, ByteFind::Result::Failed);
    EXPECT_EQ(got.error, "read failed at 0");
    // One read only: after a failure the search neither tries again nor goes round.
    EXPECT_EQ(reads, 1);
}

} // namespace
} // namespace korvex::test
