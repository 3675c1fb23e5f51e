/*
 * Checks how wildcard patterns match names held as Windows-1252 bytes, and how the next or
 * previous matching block is found in a directory's tables. Fixed cases, many from a table shared
 * with other checks, pin single rules. The random runs compare the real code with two slow models
 * written here, ModelMatch for patterns and ModelNext for the walk over blocks. TablesOf turns a
 * list of names into tables in memory, so the searches need no archive.
 */
#include "operations/inspect/NamePattern.h"
#include "operations/inspect/BlockFinder.h"

#include "format/Cp1252.h"
#include "format/Cp1252Utf8.h"

#include "NameMatchTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace korvex::test {
namespace {

using Case = NamePattern::Case;

// Declared ahead because the shared-table test calls it before its definition below.
BlockTables TablesOf(const std::vector<std::string>& names);

Case ModeOf(bool ignoreCase) {
    return ignoreCase ? Case::Insensitive : Case::Sensitive;
}

// The characters of Windows-1252 bytes.
std::u32string Chars(std::string_view cp1252) {
    std::u32string text;
    for (const char byte : cp1252) {
        // The cast matters where char is signed: byte 0xE9 would otherwise be a negative index.
        text.push_back(Cp1252ToUnicode[static_cast<unsigned char>(byte)]);
    }
    return text;
}

TEST(NamePatternTest, TheSharedTableOfPatternsAndNames) {
    for (const NameMatchCase& c : NameMatchCases()) {
        // The pattern is UTF-8 already, but the name is Windows-1252 bytes and has to be converted
        // for a readable message.
        SCOPED_TRACE(c.pattern + " / " + Cp1252ToUtf8(c.name) +
                     (c.ignoreCase ? " without regard to case" : ""));
        EXPECT_EQ(NamePattern::FromUtf8(c.pattern, ModeOf(c.ignoreCase)).Matches(c.name),
                  c.matches);
    }
}

TEST(NamePatternTest, TheSharedTableAsTheFrontEndsChoose) {
    // What the window and the command line choose from each group's names:
    // an exact name first, then the pattern.
    for (const NameMatchGroup& group : NameMatchGroups()) {
        SCOPED_TRACE(group.pattern + (group.ignoreCase ? " without regard to case" : ""));
        std::set<std::string> names(group.names.begin(), group.names.end());
        ASSERT_EQ(names.size(), group.names.size()) << "a name twice in one group";
        ASSERT_NE(group.pattern.find_first_not_of("0123456789"), std::string::npos)
            << "digits alone are a block number on the command line";
        const BlockTables tables = TablesOf(group.names);
        const auto rows = static_cast<int32_t>(group.names.size());
        const NamePattern pattern = BlockFinder::PatternFor(
            tables, rows, NamePattern::DecodeUtf8(group.pattern), ModeOf(group.ignoreCase));
        std::vector<int> chosen;
        for (int32_t block = 1; block <= rows; ++block) {
            if (pattern.Matches(tables.NameOf(block))) {
                // Blocks count from 1 and the expected choices from 0, so block 1 is noted as 0.
                chosen.push_back(block - 1);
            }
        }
        EXPECT_EQ(chosen, group.chosen);
    }
}

TEST(NamePatternTest, LiteralReadingAndTheDecodedText) {
    // Read literally every character stands for itself.
    const NamePattern name(U"[x]*.t?t", Case::Sensitive, NamePattern::Reading::Literal);
    EXPECT_TRUE(name.Matches("[x]*.t?t"));
    // As wildcards the same text would match: [x] takes the x, the star nothing and the question
    // mark the second x.
    EXPECT_FALSE(name.Matches("x.txt"));
    EXPECT_TRUE(
        NamePattern(U"A\\B", Case::Insensitive, NamePattern::Reading::Literal).Matches("a\\b"));
    EXPECT_TRUE(NamePattern(U"caf\u00E9*", Case::Sensitive).IsPlainName() == false);
    EXPECT_TRUE(NamePattern(U"caf\u00E9.txt", Case::Sensitive).IsPlainName());
    // Outside the code page, also past U+FFFF, a character matches nothing.
    const NamePattern emoji(U"\U0001F600*", Case::Insensitive);
    EXPECT_TRUE(emoji.MatchesNothing());
    // These four bytes are the emoji in UTF-8, but in a name they are four separate Windows-1252
    // characters, so they must not match.
    EXPECT_FALSE(emoji.Matches("\xF0\x9F\x98\x80"));
    // A class loses only the member outside the code page; the a beside it still counts, and so
    // the pattern can match something.
    EXPECT_TRUE(NamePattern(U"[\U0001F600a]", Case::Sensitive).Matches("a"));
    EXPECT_FALSE(NamePattern(U"[\U0001F600a]", Case::Sensitive).MatchesNothing());
    // The empty pattern is the empty name.
    EXPECT_TRUE(NamePattern().Matches(""));
    EXPECT_FALSE(NamePattern().Matches("a"));
    EXPECT_TRUE(NamePattern(U"", Case::Sensitive).Matches(""));
    // A range upside down holds nothing.
    EXPECT_TRUE(NamePattern(U"[z-a]", Case::Sensitive).MatchesNothing());
    // Builds a negated class over U+0000 to U+10FFFF, which leaves no character to match. The zero
    // is appended as a single character because a string literal would end at it.
    std::u32string everything = U"[!";
    everything += U'\0';
    everything += U"-\U0010FFFF]";
    EXPECT_TRUE(NamePattern(everything, Case::Sensitive).MatchesNothing());
    // A long pattern of classes.
    const std::u32string many(70000, U'?');
    // Each question mark takes exactly one character, so a name one shorter must fail. The length
    // is above 65535, more than a 16-bit position could hold.
    EXPECT_TRUE(NamePattern(many, Case::Sensitive).Matches(std::string(70000, 'x')));
    EXPECT_FALSE(NamePattern(many, Case::Sensitive).Matches(std::string(69999, 'x')));
}

TEST(NamePatternTest, DecodesUtf8AndTurnsBrokenBytesIntoNoCharacter) {
    // In the broken rows each byte gives its own U+FFFD, not one for the whole sequence: the three
    // bytes ED A0 80 become three.
    const struct {
        std::string utf8;
        std::u32string chars;
    } cases[] = {
        {"caf\xC3\xA9", U"caf\u00E9"},
        {"\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u20AC\U0001F600"},
        {"caf\xE9.txt", U"caf\uFFFD.txt"},                 // a Windows-1252 byte is not UTF-8
        {"\xC0\xAF", U"\uFFFD\uFFFD"},                     // overlong
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},           // a surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"}, // past U+10FFFF
        {"\xE2\x82", U"\uFFFD\uFFFD"},                     // cut short
        {"", U""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NamePattern::DecodeUtf8(c.utf8), c.chars) << c.utf8;
    }
    // A pattern in another code page's bytes finds nothing, as before.
    EXPECT_FALSE(NamePattern::FromUtf8("caf\xE9.txt", Case::Sensitive).Matches("caf\xE9.txt"));
}

// An independent model of the patterns: backtracking over the characters,
// ASCII only, case folded by tolower.
bool ModelMatch(const std::string& p, std::size_t i, const std::string& n, std::size_t j,
                bool blind) {
    // tolower is undefined for negative values other than EOF, hence the casts to unsigned char.
    const auto same = [&](char a, char b) {
        return blind ? std::tolower(static_cast<unsigned char>(a)) ==
                           std::tolower(static_cast<unsigned char>(b))
                     : a == b;
    };
    if (i == p.size()) {
        return j == n.size();
    }
    if (p[i] == '*') {
        // The star tries each length, from nothing (k equal to j) to the whole rest of the name (k
        // equal to n.size()). The work grows steeply with the number of stars, so this model is
        // for short strings.
        for (std::size_t k = j; k <= n.size(); ++k) {
            if (ModelMatch(p, i + 1, n, k, blind)) {
                return true;
            }
        }
        return false;
    }
    // Whatever is left in the pattern now takes one character, so an ended name fails. The star
    // has to be handled before this: "a*" matches "a" with the star taking nothing.
    if (j == n.size()) {
        return false;
    }
    if (p[i] == '?') {
        return ModelMatch(p, i + 1, n, j + 1, blind);
    }
    if (p[i] == '\\') {
        // A backslash at the very end stands for itself. The min below then keeps the position at
        // p.size(): in a pattern of two characters ending so, i is 1 and i + 2 would step past the
        // end test.
        const char c = i + 1 < p.size() ? p[i + 1] : '\\';
        return same(c, n[j]) && ModelMatch(p, std::min(i + 2, p.size()), n, j + 1, blind);
    }
    if (p[i] == '[') {
        std::size_t k = i + 1;
        const bool negated = k < p.size() && (p[k] == '!' || p[k] == '^');
        k += negated ? 1 : 0;
        bool in = false;
        // A closing bracket in first place is a member and does not end the class: "[]a]" holds ]
        // and a.
        bool first = true;
        while (k < p.size() && (first || p[k] != ']')) {
            first = false;
            char low = p[k++];
            if (low == '\\' && k < p.size()) {
                low = p[k++];
            }
            char high = low;
            // A hyphen right before the closing bracket is an ordinary member, so "[a-]" holds a
            // and the hyphen. Either end of a range may be escaped with a backslash.
            if (k + 1 < p.size() && p[k] == '-' && p[k + 1] != ']') {
                high = p[k + 1];
                k += 2;
                if (high == '\\' && k < p.size()) {
                    high = p[k++];
                }
            }
            // A range upside down, such as b-a, runs zero times and adds nothing; a negated class
            // holding only that takes any one character.
            for (int c = low; c <= high; ++c) {
                in = in || same(static_cast<char>(c), n[j]);
            }
        }
        // The loop stopped either at the closing bracket or at the pattern's end. In the second
        // case control falls to the last line, where the bracket is compared as itself and the
        // characters after it are read again as ordinary items: "[a" matches "[a".
        if (k < p.size()) {
            return in != negated && ModelMatch(p, k + 1, n, j + 1, blind);
        }
        // No closing bracket: the bracket is itself.
    }
    return same(p[i], n[j]) && ModelMatch(p, i + 1, n, j + 1, blind);
}

TEST(NamePatternTest, AgreesWithABacktrackingModelOnRandomAsciiPatterns) {
    // With a fixed seed, and the generator's numbers reduced by % and not by a library
    // distribution, a failing pair comes up again on each run.
    std::mt19937 random(7);
    const std::string patternAlphabet = "abAB-.*?[]!^\\";
    const std::string nameAlphabet = "abAB-.]!\\";
    const auto text = [&](int length, const std::string& alphabet) {
        std::string s;
        for (int i = 0; i < length; ++i) {
            s += alphabet[random() % alphabet.size()];
        }
        return s;
    };
    for (int i = 0; i < 40000; ++i) {
        // Lengths run from 0 to 8, so empty patterns and empty names take part, and the model's
        // backtracking stays short.
        const std::string pattern = text(static_cast<int>(random() % 9), patternAlphabet);
        const std::string name = text(static_cast<int>(random() % 9), nameAlphabet);
        const bool blind = i % 2 == 0;
        SCOPED_TRACE(pattern + " / " + name + (blind ? " without regard to case" : ""));
        ASSERT_EQ(NamePattern::FromUtf8(pattern, ModeOf(blind)).Matches(name),
                  ModelMatch(pattern, 0, name, 0, blind));
    }
}

// Gives block n the name names[n - 1]. The other numbers are made up but consistent: headers lie
// 100 bytes apart from offset 1000, and the first block ends at 1020.
BlockTables TablesOf(const std::vector<std::string>& names) {
    BlockTables tables;
    FileError error;
    int32_t offset = 1000;
    for (const std::string& name : names) {
        DirEntry entry;
        entry.Length = 40;
        entry.Offset = offset;
        // The copy is cut to the size of the name field, since a longer name would write past it.
        std::memcpy(entry.Name.data(), name.data(), std::min(name.size(), entry.Name.size()));
        BlockHeader header;
        header.HeaderLength = 8;
        header.End = offset + 20;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns the tables.
        EXPECT_TRUE(tables.Add(entry, header, error)) << error.Text;
        offset += 100;
    }
    return tables;
}

TEST(BlockFinderTest, NextAndPreviousGoRoundFromTheCurrentBlock) {
    const BlockTables tables =
        TablesOf({"a.spr", "b.txt", "c.SPR", "d.aud", "e.spr", "f.txt"}); // blocks 1 to 6
    const NamePattern sprites(U"*.spr", Case::Insensitive);
    using D = BlockFinder::Direction;
    struct Step {
        int32_t from;
        D direction;
        int32_t found;
    };
    // The sprites are blocks 1, 3 and 5. Starting from 0 means no current block: forward then
    // finds the first match and backward the last. The start need not match itself, as 4 backward
    // to 3 shows.
    const Step steps[] = {
        {0, D::Forward, 1},  {1, D::Forward, 3},  {3, D::Forward, 5},  {5, D::Forward, 1},
        {6, D::Forward, 1},  {2, D::Forward, 3},  {0, D::Backward, 5}, {5, D::Backward, 3},
        {3, D::Backward, 1}, {1, D::Backward, 5}, {4, D::Backward, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.from) +
                     (step.direction == D::Forward ? " forward" : " backward"));
        EXPECT_EQ(BlockFinder::Next(tables, tables.Count(), sprites, step.from, step.direction),
                  step.found);
    }
    // The only match is the current block itself: found again after going round.
    EXPECT_EQ(BlockFinder::Next(tables, 6, NamePattern(U"d.aud", Case::Insensitive), 4, D::Forward),
              4);
    EXPECT_EQ(
        BlockFinder::Next(tables, 6, NamePattern(U"d.aud", Case::Insensitive), 4, D::Backward), 4);
    // A full round without a match gives 0, which is no block's number.
    EXPECT_EQ(BlockFinder::Next(tables, 6, NamePattern(U"*.smk", Case::Insensitive), 2, D::Forward),
              0);
    // Only the listed rows are searched.
    EXPECT_EQ(BlockFinder::Next(tables, 4, NamePattern(U"f.txt", Case::Insensitive), 0, D::Forward),
              0);
    EXPECT_EQ(BlockFinder::Next(tables, 0, sprites, 0, D::Forward), 0);
    // More rows are asked for than the tables hold, here 5 of none, and the answer is still 0.
    EXPECT_EQ(BlockFinder::Next(BlockTables(), 5, sprites, 0, D::Forward), 0);
}

// The finder's order, matching every name: the independent model of the
// scans over the names' pools.
int32_t ModelNext(const BlockTables& tables, int32_t rows, const NamePattern& pattern, int32_t from,
                  BlockFinder::Direction direction) {
    // Cutting the rows to the tables' count keeps NameOf within the blocks there are.
    rows = std::min(rows, tables.Count());
    if (rows <= 0) {
        return 0;
    }
    from = std::clamp(from, 0, rows);
    for (int32_t step = 1; step <= rows; ++step) {
        // With 6 rows, forward from 5 visits 6, then (5 + 2 - 1) % 6 + 1 = 1. Backward from 0
        // counts as from 7 and visits 6 first. Adding 2 * rows keeps the left side of % from going
        // negative. The last step lands on the starting block itself, so that is tried last.
        const int32_t block =
            direction == BlockFinder::Direction::Forward
                ? (from + step - 1) % rows + 1
                : ((from == 0 ? rows + 1 : from) - step - 1 + 2 * rows) % rows + 1;
        if (pattern.Matches(tables.NameOf(block))) {
            return block;
        }
    }
    return 0;
}

TEST(BlockFinderTest, AgreesWithMatchingEveryNameAcrossChunks) {
    // Three chunks and part of a fourth. Most names are of common bytes; a
    // few hold rare ones in either case (q, É/é, Š/š, Ÿ/ÿ), so the scans
    // for a rare byte cross the chunks' borders, and some names are empty.
    std::mt19937 random(11);
    const std::string common = "ab._0";
    const std::string rare = "qQ\xC9\xE9\x8A\x9A\x9F\xFF";
    std::vector<std::string> names;
    const int count = 3 * BlockTables::ChunkBlocks + 777;
    for (int i = 0; i < count; ++i) {
        std::string name;
        const int length = static_cast<int>(random() % 13);
        for (int c = 0; c < length; ++c) {
            // About one character in 150 is rare, so long runs of names hold none of them.
            name += random() % 150 == 0 ? rare[random() % rare.size()]
                                        : common[random() % common.size()];
        }
        names.push_back(name);
    }
    // A rare byte right at a chunk's first and last name.
    names[BlockTables::ChunkBlocks - 1] = "q";
    names[BlockTables::ChunkBlocks] = "Q.b";
    const BlockTables tables = TablesOf(names);
    ASSERT_EQ(tables.Count(), count);

    const char* patterns[] = {
        "*q*",    "q",          "*Q",     "q*",    "*q?b",        "*\xC9*", "*\xE9?*",
        "\x9a*",  "*\x8A",      "*\x9f*", "*\xFF", "*a*q*",       "*b*",    "*",
        "?",      "",           "ab",     "*q*q*", "*\xE9*\x9A*", "b?.?",   "*.__",
        "*[qQ]*", "*[!ab._0]*", "*\\q*",  "[q]*",
    };
    using D = BlockFinder::Direction;
    // Each pattern gets two rounds: round / 2 picks the text, and an even round ignores case.
    for (int round = 0; round < 2 * static_cast<int>(std::size(patterns)); ++round) {
        const char* text = patterns[round / 2];
        // Each pattern with and without regard to case: a needle of one
        // case or of both.
        const Case mode = round % 2 == 0 ? Case::Insensitive : Case::Sensitive;
        // The texts are Windows-1252 bytes and go through Chars; read as UTF-8, a lone \xC9 would
        // become U+FFFD.
        const NamePattern pattern(Chars(text), mode);
        for (int i = 0; i < 60; ++i) {
            const auto from = static_cast<int32_t>(random() % (count + 1));
            // Every fifth search lists fewer rows, so the start can lie beyond them and both sides
            // must bring it back alike. As 5 is odd, such searches run in both directions.
            const int32_t rows = i % 5 == 0 ? static_cast<int32_t>(random() % (count + 1)) : count;
            const D direction = i % 2 == 0 ? D::Forward : D::Backward;
            SCOPED_TRACE(Cp1252ToUtf8(text) + (mode == Case::Sensitive ? " sensitive" : "") +
                         " from " + std::to_string(from) + " of " + std::to_string(rows) +
                         (direction == D::Forward ? " forward" : " backward"));
            ASSERT_EQ(BlockFinder::Next(tables, rows, pattern, from, direction),
                      ModelNext(tables, rows, pattern, from, direction));
        }
    }
}

TEST(NamePatternTest, RequiredBytesAndOtherCases) {
    // The bytes come from the characters that stand for themselves, lowered when case is ignored.
    // They need not be adjacent in a name: "xheroy.sup" matches without containing "hero.sp".
    EXPECT_EQ(NamePattern(U"*HeRo?.s*p", Case::Insensitive).RequiredBytes(), "hero.sp");
    EXPECT_EQ(NamePattern(U"*HeRo?.s*p", Case::Sensitive).RequiredBytes(), "HeRo.sp");
    EXPECT_EQ(NamePattern(U"*?*", Case::Insensitive).RequiredBytes(), "");
    // Both accented letters fold to the byte E9, which is listed only once, at its first place.
    EXPECT_EQ(NamePattern(U"\u00C9T\u00E9", Case::Insensitive).RequiredBytes(), "\xE9t");
    // Classes and escapes: only the characters that stand for themselves.
    EXPECT_EQ(NamePattern(U"[ab]x\\*[", Case::Sensitive).RequiredBytes(), "x*[");
    // A pair of equal bytes has no other case. Subtracting 0x20 is not enough here: 0xFF pairs
    // with 0x9F and not with 0xDF, 0x9A lies only 0x10 above 0x8A, and 0xF7 and 0xD7 are signs,
    // not letters.
    const std::pair<unsigned char, unsigned char> pairs[] = {
        {'a', 'A'},   {'z', 'Z'}, {0xE9, 0xC9}, {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E},
        {0xFF, 0x9F}, {'0', '0'}, {0xD7, 0xD7}, {0xF7, 0xF7}, {0xDF, 0xDF},
    };
    for (const auto& [lower, upper] : pairs) {
        EXPECT_EQ(NamePattern::OtherCase(lower), upper) << int(lower);
        EXPECT_EQ(NamePattern::OtherCase(upper), lower) << int(upper);
    }
}

} // namespace
} // namespace korvex::test
