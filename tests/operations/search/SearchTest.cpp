/*
 * Tests the search for text, regular expressions and hex bytes, from the finder for one fixed
 * needle up to runs over the blocks of an archive on several threads. The archive tests share one
 * path: a builder is written to a temporary file and loaded into the fixture's tables, a text is
 * made into a pattern, and the run's results are collected in a vector and reduced to offsets for
 * comparison. The archive must be written before a search, since the block numbers come from the
 * loaded tables. Expected values come from positions worked out by hand, from std::string::find,
 * or from a second run with other settings.
 */
#include "operations/search/ArchiveSearch.h"
#include "operations/search/BlockSearch.h"
#include "operations/search/FixedFinder.h"
#include "operations/search/SearchPattern.h"

#include "format/ArchiveFile.h"
#include "operations/load/LoadDirectory.h"

#include "ArchiveBuilder.h"
#include "FakeScreen.h"
#include "RandomArchive.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace korvex::test {
namespace {

// Every start of needle in data as a plain left-to-right walk finds it, each
// search going on after the match before.
std::vector<int64_t> Model(const std::string& data, const std::string& needle) {
    // The needle must not be empty: find would return the same position again and the walk would
    // never end. Matches do not overlap, so "aa" in "aaaaa" gives 0 and 2, not 1 or 3.
    std::vector<int64_t> found;
    for (std::size_t at = data.find(needle); at != std::string::npos;
         at = data.find(needle, at + needle.size())) {
        found.push_back(static_cast<int64_t>(at));
    }
    return found;
}

TEST(FixedFinderTest, AgreesWithAPlainSearchAtEveryLengthAndEdge) {
    // The fixed seed gives the same 400 rounds on each run, so a failure can be repeated.
    std::mt19937 random(7);
    // Few byte values, so that first and last bytes agree often and the
    // middle comparison decides.
    for (int round = 0; round < 400; ++round) {
        // Sizes run from 0 to 299 and needles from 1 to 40 bytes, so empty data and needles longer
        // than the data come up as well.
        const std::size_t size = random() % 300;
        std::string data(size, 'a');
        for (char& c : data) {
            c = static_cast<char>('a' + random() % 3);
        }
        const std::size_t length = 1 + random() % 40;
        std::string needle(length, 'a');
        for (char& c : needle) {
            c = static_cast<char>('a' + random() % 3);
        }
        const FixedFinder finder(needle);
        // The start may equal the size, which leaves nothing to search and must give "not found"
        // rather than a read past the end.
        const std::size_t from = size == 0 ? 0 : random() % (size + 1);
        const std::size_t expected = data.find(needle, from);
        const std::size_t found =
            finder.Find(reinterpret_cast<const unsigned char*>(data.data()), size, from);
        // The standard npos is translated, so the finder's own npos may have another value. The
        // assertion stops at the first difference, with the data, needle and start that reproduce
        // it.
        ASSERT_EQ(found, expected == std::string::npos ? FixedFinder::npos : expected)
            << "data " << data << " needle " << needle << " from " << from;
    }
}

// An archive written to a temporary folder and loaded as the commands load it.
class SearchTest : public ::testing::Test {
protected:
    // Fills both layout and tables. A failed ASSERT returns from this helper only, so the calling
    // test still goes on, with whatever the tables hold by then.
    void Write(const ArchiveBuilder& builder) {
        ASSERT_TRUE(builder.WriteTo(path, &layout));
        FakeScreen screen;
        ASSERT_TRUE(screen.LoadAndLog(path, tables).IsDone());
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. If the text is
    // refused, the failure is recorded and the pattern is returned as Make left it.
    SearchPattern Pattern(const std::string& text, SearchPattern::Options options = {}) {
        SearchPattern pattern;
        std::string error;
        EXPECT_TRUE(SearchPattern::Make(text, options, pattern, error)) << error;
        return pattern;
    }

    // Every block's matches, in block order.
    std::vector<BlockMatches> SearchAll(const SearchPattern& pattern, int threads = 1,
                                        int64_t limit = 0, int64_t stretch = 0) {
        // Block numbers start at 1 while the returned vector starts at 0, so block b is found at
        // index b - 1. That holds only while each block is handed over once and in order, damaged
        // ones included.
        std::vector<int32_t> blocks;
        for (int32_t b = 1; b <= tables.Count(); ++b) {
            blocks.push_back(b);
        }
        ArchiveSearch::Settings settings;
        settings.threads = threads;
        settings.perBlockLimit = limit;
        settings.stretchBytes = stretch;
        std::vector<BlockMatches> all;
        // The callback moves the matches out and appends without a lock, so it relies on Run
        // making its calls one at a time, even with several threads.
        ArchiveSearch::Run(tables, blocks, pattern, settings, [&](BlockMatches& matches) {
            all.push_back(std::move(matches));
            return true;
        });
        return all;
    }

    static std::vector<int64_t> Offsets(const BlockMatches& matches) {
        std::vector<int64_t> offsets;
        for (const SearchMatch& match : matches.Matches) {
            offsets.push_back(match.Offset);
        }
        return offsets;
    }

    // Must stay declared before path, whose initializer calls it: members are initialized in the
    // order of declaration.
    TempDir folder;
    std::string path = folder.File("a.cfs");
    ArchiveBuilder::Layout layout;
    BlockTables tables;
};

TEST_F(SearchTest, NeedlesAtTheEdgesOfBlocksAndAcrossEveryPieceBoundary) {
    const std::string needle = "NEEDLE-0123456789";
    const auto L = static_cast<int64_t>(needle.size());
    const int64_t piece = BlockSearch::PieceSize;
    ArchiveBuilder builder;
    // At offset 0 and ending at the block's last byte.
    std::string edges(1000, '.');
    // The needle has 17 bytes, so the two copies start at 0 and 983 in the 1000 bytes.
    edges.replace(0, needle.size(), needle);
    edges.replace(edges.size() - needle.size(), needle.size(), needle);
    builder.Add("edges.dat", edges);
    // Across the first and the second piece boundary, split after every
    // byte of the needle: the second boundary comes after bytes kept from
    // the first piece.
    std::vector<std::string> split;
    // The cut is the number of needle bytes before the boundary, 1 to 16, which makes 16 blocks.
    // The 50 bytes after the second boundary leave room for the rest of the needle and 16 bytes of
    // context: with a cut of 1 these need 32.
    for (int64_t cut = 1; cut < L; ++cut) {
        std::string data(static_cast<std::size_t>(2 * piece + 50), '.');
        data.replace(static_cast<std::size_t>(piece - cut), needle.size(), needle);
        data.replace(static_cast<std::size_t>(2 * piece - cut), needle.size(), needle);
        builder.Add("split" + std::to_string(cut) + ".dat", data);
        split.push_back(data);
    }
    // The needle divided between two adjacent blocks: no match.
    builder.Add("left.dat", "xxxx" + needle.substr(0, 6));
    builder.Add("right.dat", needle.substr(6) + "yyyy");
    Write(builder);

    // Every kind of form: fixed strings (each encoding), any case (an
    // expression of a known length), hex bytes.
    SearchPattern::Options anyCase;
    anyCase.ignoreCase = true;
    SearchPattern::Options hex;
    hex.kind = SearchPattern::Kind::Hex;
    std::string digits;
    for (const char c : needle) {
        // Two digits, a space and the closing zero fill the four bytes exactly; 'N' becomes "4e ".
        // The cast keeps a byte of 0x80 or more from being widened as a negative number and
        // printed with more digits.
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02x ", static_cast<unsigned char>(c));
        digits += byte;
    }
    const std::vector<std::pair<std::string, SearchPattern::Options>> patterns = {
        {needle, {}}, {"needle-0123456789", anyCase}, {digits, hex}};
    for (const auto& [text, options] : patterns) {
        for (const int threads : {1, 3}) {
            SCOPED_TRACE(text + " in " + std::to_string(threads) + " threads");
            const auto all = SearchAll(Pattern(text, options), threads);
            // One block of edges, 16 split ones and the two halves: 19. The indexes below depend
            // on this order of adding.
            ASSERT_EQ(all.size(), split.size() + 3);
            EXPECT_EQ(Offsets(all[0]), (std::vector<int64_t>{0, 1000 - L}));
            // The context: up to 16 bytes each side, cut at the block's ends.
            EXPECT_EQ(all[0].Matches[0].Context, edges.substr(0, needle.size() + 16));
            // Before counts the bytes of Context that precede the match. It is 0 at the block's
            // start and 16 for the match at 983, which has nothing after it.
            EXPECT_EQ(all[0].Matches[0].Before, 0);
            EXPECT_EQ(all[0].Matches[1].Context, edges.substr(edges.size() - needle.size() - 16));
            EXPECT_EQ(all[0].Matches[1].Before, 16);
            for (std::size_t i = 0; i < split.size(); ++i) {
                const int64_t cut = static_cast<int64_t>(i) + 1;
                const BlockMatches& found = all[i + 1];
                EXPECT_EQ(Offsets(found), (std::vector<int64_t>{piece - cut, 2 * piece - cut}))
                    << "split after " << cut;
                // The expectation above does not stop the test, so the count is asserted before
                // the second match is read.
                ASSERT_EQ(found.Matches.size(), 2U);
                // This context has 16 + 17 + 16 = 49 bytes and lies on both sides of the piece
                // boundary, so it has to be put together from bytes of two pieces.
                EXPECT_EQ(found.Matches[1].Context,
                          split[i].substr(static_cast<std::size_t>(2 * piece - cut - 16),
                                          needle.size() + 32));
            }
            EXPECT_TRUE(all[split.size() + 1].Matches.empty());
            EXPECT_TRUE(all[split.size() + 2].Matches.empty());
        }
    }
}

TEST(FixedFinderTest, KnowsWhetherItsOccurrencesCanOverlap) {
    // A needle can overlap itself when a shorter beginning of it is also its end: "abcab" begins
    // and ends with "ab", while "abcabd" repeats "abc" only in part and ends in a byte that fits
    // no beginning. The last needle is built with its length, because the zero bytes would
    // otherwise end it.
    const std::vector<std::pair<std::string, bool>> cases = {{"a", false},
                                                             {"ab", false},
                                                             {"aab", false},
                                                             {"NEEDLE-0123456789", false},
                                                             {"aa", true},
                                                             {"aaa", true},
                                                             {"abab", true},
                                                             {"abcab", true},
                                                             {"abaa", true},
                                                             {"abcabd", false},
                                                             {std::string("\0x\0", 3), true}};
    for (const auto& [needle, overlaps] : cases) {
        EXPECT_EQ(FixedFinder(needle).OverlapsItself(), overlaps) << needle;
    }
}

TEST_F(SearchTest, StretchesOfLargeBlocksAreSearchedApartAndPutTogetherExactly) {
    const int64_t stretch = 4096;
    const std::string needle = "NEEDLE-0123456789";
    const auto L = static_cast<int64_t>(needle.size());
    ArchiveBuilder builder;
    builder.Add("small.dat", "x" + needle + "x");
    // The needle at offset 0, ending at the last byte, and across the edge
    // after every stretch but the last, starting 0 to L - 1 bytes before it.
    std::string large(static_cast<std::size_t>((L + 2) * stretch + 100), '.');
    std::vector<int64_t> expected = {0};
    // The start moves back by one byte per edge: 4096 lies exactly on the first edge, 8191 has one
    // byte before the second, and 69616 has 16 bytes before the seventeenth at 69632. The list
    // stays in ascending order, as the comparison with the found offsets needs.
    for (int64_t edge = 1; edge <= L; ++edge) {
        expected.push_back(edge * stretch - (edge - 1));
    }
    expected.push_back(static_cast<int64_t>(large.size()) - L);
    for (const int64_t at : expected) {
        large.replace(static_cast<std::size_t>(at), needle.size(), needle);
    }
    builder.Add("large.dat", large);
    // A large block whose data runs past the end of the file.
    builder.Add("damaged.dat", std::string(static_cast<std::size_t>(3 * stretch), '.'));
    // Applies to the block added last, so it has to come before the next Add.
    builder.LastBlock().endOverride = 1 << 30;
    // "aaa" overlaps itself: where a search starts decides its matches, so
    // such a block must be searched whole (4095 is a match, 4096 is not).
    const std::string as(static_cast<std::size_t>(3 * stretch + 7), 'a');
    builder.Add("as.txt", as);
    builder.Add("after.dat", needle);
    Write(builder);

    SearchPattern::Options cp1252;
    cp1252.encodings = {SearchEncoding::Cp1252};
    SearchPattern::Options hex;
    hex.kind = SearchPattern::Kind::Hex;
    // Every encoding (forms of two lengths: a shorter one may match past the
    // stretch's end, in the bytes read for the longer), one, hex bytes, and
    // a needle that overlaps itself.
    const std::vector<std::pair<std::string, SearchPattern::Options>> patterns = {
        {needle, {}}, {needle, cp1252}, {"4e 45 45 44 4c 45", hex}, {"aaa", cp1252}};
    for (const auto& [text, options] : patterns) {
        SCOPED_TRACE(text);
        const SearchPattern pattern = Pattern(text, options);
        // The run on one thread without a stretch size is the reference; the other uses four
        // threads and stretches of 4096 bytes and must give the same results in every field
        // compared below.
        const auto whole = SearchAll(pattern, 1);
        const auto cut = SearchAll(pattern, 4, 0, stretch);
        ASSERT_EQ(whole.size(), 5U);
        ASSERT_EQ(cut.size(), whole.size());
        for (std::size_t b = 0; b < whole.size(); ++b) {
            SCOPED_TRACE("block " + std::to_string(b + 1));
            EXPECT_EQ(cut[b].Block, whole[b].Block);
            EXPECT_EQ(cut[b].Error, whole[b].Error);
            // Asserted, not just expected: equal offsets also mean equal counts, so the loop below
            // can index both lists.
            ASSERT_EQ(Offsets(cut[b]), Offsets(whole[b]));
            for (std::size_t m = 0; m < whole[b].Matches.size(); ++m) {
                EXPECT_EQ(cut[b].Matches[m].Encoding, whole[b].Matches[m].Encoding);
                EXPECT_EQ(cut[b].Matches[m].Context, whole[b].Matches[m].Context);
                EXPECT_EQ(cut[b].Matches[m].Before, whole[b].Matches[m].Before);
            }
        }
        // Checking the reference is enough here, since the loop has already compared the errors
        // and offsets of both runs.
        EXPECT_NE(whole[2].Error.find("Block 3: "), std::string::npos) << whole[2].Error;
        EXPECT_TRUE(whole[2].Matches.empty());
        if (text == needle) {
            EXPECT_EQ(Offsets(whole[1]), expected);
            // The match at 4096. The needle is plain ASCII and has the same bytes in cp1252 and
            // utf-8, so with the default encodings one match names both.
            EXPECT_EQ(whole[1].Matches[1].Encoding,
                      options.encodings.size() == 1 ? "cp1252" : "cp1252,utf-8");
        } else if (text == "aaa") {
            EXPECT_EQ(Offsets(whole[3]), Model(as, "aaa"));
        }
    }
}

TEST_F(SearchTest, MatchesOfOneFormDoNotOverlapAndLimitsCut) {
    ArchiveBuilder builder;
    builder.Add("a.txt", "aaaaa");
    Write(builder);
    SearchPattern::Options cp1252;
    cp1252.encodings = {SearchEncoding::Cp1252};
    // The starts 1 and 3 overlap matches already taken and the fifth letter is left over. With a
    // limit of 1, the next line keeps only the first match.
    EXPECT_EQ(Offsets(SearchAll(Pattern("aa", cp1252))[0]), (std::vector<int64_t>{0, 2}));
    EXPECT_EQ(Offsets(SearchAll(Pattern("aa", cp1252), 1, 1)[0]), (std::vector<int64_t>{0}));
}

TEST_F(SearchTest, EveryEncodingFindsItsOwnFormAndAllNamesWhich) {
    // "café" in each encoding, then an ASCII word.
    const std::string cp1252 = "caf\xE9";
    const std::string utf8 = "caf\xC3\xA9";
    // The length is passed because the text holds zero bytes: without it this string would end
    // after "c" and the big-endian one would be empty.
    const std::string le = std::string("c\0a\0f\0\xE9\0", 8);
    const std::string be = std::string("\0c\0a\0f\0\xE9", 8);
    ArchiveBuilder builder;
    // The spaces also keep the two UTF-16 forms apart. The big-endian bytes from their second on
    // read like the little-endian form up to its last byte, where a space stands instead of the
    // zero.
    builder.Add("t.txt", "1 " + cp1252 + " 2 " + utf8 + " 3 " + le + " 4 " + be + " plain");
    Write(builder);
    const std::string data = "1 " + cp1252 + " 2 " + utf8 + " 3 " + le + " 4 " + be + " plain";

    struct Case {
        std::vector<SearchEncoding> encodings;
        std::vector<std::pair<int64_t, std::string>> expected;
    };
    // Takes the first occurrence, which is enough because each form stands in the data once: at 2,
    // 9, 17 and 28.
    const auto at = [&](const std::string& form) { return static_cast<int64_t>(data.find(form)); };
    const Case cases[] = {
        {SearchEncodings::All(),
         {{at(cp1252), "cp1252"}, {at(utf8), "utf-8"}, {at(le), "utf-16le"}, {at(be), "utf-16be"}}},
        {{SearchEncoding::Cp1252}, {{at(cp1252), "cp1252"}}},
        {{SearchEncoding::Utf8}, {{at(utf8), "utf-8"}}},
        {{SearchEncoding::Utf16Le}, {{at(le), "utf-16le"}}},
        {{SearchEncoding::Utf16Be}, {{at(be), "utf-16be"}}},
    };
    for (const bool anyCase : {false, true}) {
        for (const Case& c : cases) {
            SearchPattern::Options options;
            options.encodings = c.encodings;
            options.ignoreCase = anyCase;
            // With -i the pattern's capitals find the small letters.
            const auto found = SearchAll(Pattern(anyCase ? "CAFÉ" : "café", options))[0];
            // Offset and encoding are compared as pairs and in order, so a match under the wrong
            // name, an extra one or a missing one fails too.
            std::vector<std::pair<int64_t, std::string>> got;
            for (const SearchMatch& match : found.Matches) {
                got.emplace_back(match.Offset, match.Encoding);
            }
            EXPECT_EQ(got, c.expected) << (anyCase ? "-i " : "") << c.encodings.size();
        }
    }
    // An ASCII text is one form for cp1252 and utf-8.
    const auto plain = SearchAll(Pattern("plain"))[0];
    ASSERT_EQ(plain.Matches.size(), 1U);
    EXPECT_EQ(plain.Matches[0].Encoding, "cp1252,utf-8");
}

TEST_F(SearchTest, AnyCaseTakesTheLettersOfWindows1252AndNothingElse) {
    ArchiveBuilder builder;
    // Œuvre, œuvre, Ÿ, ÿ, ×, ÷ in Windows-1252.
    builder.Add("t.txt", "\x8Cuvre \x9Cuvre \x9F \xFF \xD7 \xF7");
    Write(builder);
    SearchPattern::Options options;
    options.ignoreCase = true;
    options.encodings = {SearchEncoding::Cp1252};
    // Each letter of a pair finds both, whichever case the pattern has.
    for (const char* pattern : {"œUVRE", "ŒUVRE", "Œuvre"}) {
        EXPECT_EQ(Offsets(SearchAll(Pattern(pattern, options))[0]), (std::vector<int64_t>{0, 6}))
            << pattern;
    }
    for (const char* pattern : {"ÿ", "Ÿ"}) {
        EXPECT_EQ(Offsets(SearchAll(Pattern(pattern, options))[0]), (std::vector<int64_t>{12, 14}))
            << pattern;
    }
    // Only 16 may be found; folding case by the 0x20 bit alone would add the division sign at 18.
    EXPECT_EQ(Offsets(SearchAll(Pattern("×", options))[0]), (std::vector<int64_t>{16}));
}

TEST_F(SearchTest, RegularExpressionsInBothTextEncodingsAndHexBytes) {
    ArchiveBuilder builder;
    builder.Add("t.txt", "x caf\xE9 y CAF\xC3\x89 z \xDE\xAD\xBE\xEF");
    Write(builder);
    SearchPattern::Options regex;
    regex.kind = SearchPattern::Kind::Regex;
    regex.ignoreCase = true;
    // The class has to take é as one character in both encodings, one byte in cp1252 and two in
    // utf-8, hence the lengths 4 and 5. The capital É of the second word is found only because
    // case is ignored.
    const auto found = SearchAll(Pattern("caf[eé]", regex))[0];
    ASSERT_EQ(found.Matches.size(), 2U);
    EXPECT_EQ(found.Matches[0].Offset, 2);
    EXPECT_EQ(found.Matches[0].Length, 4);
    EXPECT_EQ(found.Matches[0].Encoding, "cp1252");
    EXPECT_EQ(found.Matches[1].Offset, 9);
    EXPECT_EQ(found.Matches[1].Length, 5);
    EXPECT_EQ(found.Matches[1].Encoding, "utf-8");

    SearchPattern::Options hex;
    hex.kind = SearchPattern::Kind::Hex;
    // Digits of either case are mixed in the pattern on purpose; the four bytes start at 17.
    const auto bytes = SearchAll(Pattern("de ad BE ef", hex))[0];
    ASSERT_EQ(bytes.Matches.size(), 1U);
    EXPECT_EQ(bytes.Matches[0].Offset, 17);
    EXPECT_EQ(bytes.Matches[0].Encoding, "bytes");
}

TEST(SearchPatternTest, RefusesWhatCannotBeSearched) {
    struct Case {
        const char* pattern;
        SearchPattern::Kind kind;
        std::vector<SearchEncoding> encodings;
        bool explicitEncoding;
    };
    const Case cases[] = {
        {"", SearchPattern::Kind::Fixed, SearchEncodings::All(), false},
        {"de a", SearchPattern::Kind::Hex, {}, false},  // half a byte
        {"d ead", SearchPattern::Kind::Hex, {}, false}, // a space inside a byte
        {"zz", SearchPattern::Kind::Hex, {}, false},
        {"a(", SearchPattern::Kind::Regex, SearchEncodings::All(), false},
        {"\xFF", SearchPattern::Kind::Fixed, SearchEncodings::All(), false}, // not UTF-8
        {"日本", SearchPattern::Kind::Fixed, {SearchEncoding::Cp1252}, true},
        {"a", SearchPattern::Kind::Regex, {SearchEncoding::Utf16Le}, true},
    };
    for (const Case& c : cases) {
        SearchPattern::Options options;
        options.kind = c.kind;
        options.encodings = c.encodings;
        options.explicitEncoding = c.explicitEncoding;
        SearchPattern pattern;
        std::string error;
        // A refusal must come with a message as well as false, so that the caller has something to
        // show.
        EXPECT_FALSE(SearchPattern::Make(c.pattern, options, pattern, error)) << c.pattern;
        EXPECT_FALSE(error.empty());
    }
    // Under all, an encoding that cannot hold the text is left out.
    SearchPattern pattern;
    std::string error;
    ASSERT_TRUE(SearchPattern::Make("日本", {}, pattern, error)) << error;
    // Three of the four encodings remain: utf-8 and the two UTF-16 ones. Their bytes for this text
    // all differ, so no two share a form.
    EXPECT_EQ(pattern.Forms().size(), 3U);
}

TEST_F(SearchTest, ADamagedBlockMidArchiveIsReportedAndTheOthersSearched) {
    ArchiveBuilder builder;
    builder.Add("one.txt", "key one");
    builder.Add("two.txt", "key two");
    // Set before the third block is added, so that the damage falls on block 2.
    builder.LastBlock().endOverride = 1 << 30; // data past the end of the file
    builder.Add("three.txt", "key three");
    Write(builder);
    for (const int threads : {1, 2}) {
        const auto all = SearchAll(Pattern("key"), threads);
        ASSERT_EQ(all.size(), 3U);
        EXPECT_EQ(Offsets(all[0]), std::vector<int64_t>{0});
        // The damaged block is still handed over, with an error in place of matches, so block 3
        // keeps its index.
        EXPECT_TRUE(all[1].Matches.empty());
        EXPECT_NE(all[1].Error.find("Block 2: "), std::string::npos) << all[1].Error;
        EXPECT_EQ(Offsets(all[2]), std::vector<int64_t>{0});
    }
}

TEST_F(SearchTest, ThreadsHandOverInBlockOrderWhatOneThreadFinds) {
    RandomArchive archive = RandomArchive::Make(11, 300);
    // Changed before Builder is called below, so that the written file and the data given to Model
    // agree. The word goes at the end of every seventh block, starting with the first.
    for (std::size_t i = 0; i < archive.blocks.size(); i += 7) {
        archive.blocks[i].data += "findme";
    }
    Write(archive.Builder());
    const SearchPattern pattern = Pattern("findme");
    const auto one = SearchAll(pattern, 1);
    const auto many = SearchAll(pattern, 6);
    ASSERT_EQ(one.size(), many.size());
    for (std::size_t i = 0; i < one.size(); ++i) {
        EXPECT_EQ(one[i].Block, static_cast<int32_t>(i + 1));
        EXPECT_EQ(many[i].Block, one[i].Block);
        EXPECT_EQ(Offsets(many[i]), Offsets(one[i]));
        // Model also counts a "findme" that random data might hold by chance. It looks for the
        // ASCII bytes only, so the comparison assumes that the data holds no UTF-16 form of the
        // word.
        EXPECT_EQ(Offsets(one[i]), Model(archive.blocks[i].data, "findme"));
    }
}

} // namespace
} // namespace korvex::test
