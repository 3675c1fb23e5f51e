#include "operations/inspect/NamePattern.h"
#include "operations/inspect/BlockFinder.h"

#include <gtest/gtest.h>

#include <fnmatch.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace korvex::test {
namespace {

struct Case {
    const char* pattern;
    const char* name;
    bool matches;
};

TEST(NamePatternTest, NamesAndPatternsWithoutRegardToCase) {
    const Case cases[] = {
        {"MUSIC.AUD", "music.aud", true},
        {"music.aud", "MUSIC.AUD", true},
        {"music.aud", "music.au", false},
        {"music.aud", "xmusic.aud", false}, // a name is the whole name
        {"music", "music.aud", false},
        {"*.spr", "hero.SPR", true},
        {"*.spr", "hero.spr.bak", false},
        {"hero*", "HERO", true},
        {"hero*", "her", false},
        {"*her*", "the_hero.spr", true},
        {"*", "", true},
        {"", "", true},
        {"", "a", false},
        {"?", "", false},
        {"?", "a", true},
        {"l?vel?.ldf", "LEVEL1.LDF", true},
        {"l?vel?.ldf", "level.ldf", false},
        {"a*b*c", "abc", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "acb", false},
        {"a*bc*bc", "abcbc", true},
        {"a*bc*bc", "abc", false}, // the runs may not overlap
        {"*aa", "aaa", true},
        {"**x**", "x", true},
        {"*?", "", false},
        {"*?", "z", true},
        // Windows-1252 capitals fold to their small letters.
        {"\xC9t\xC9.txt", "\xE9t\xE9.TXT", true},       // ÉTÉ / été
        {"\x8A\x8C\x8E\x9F", "\x9A\x9C\x9E\xFF", true}, // Š Œ Ž Ÿ
        {"\xD7", "\xF7", false},                        // × and ÷ are not letters
        {"\xDF", "\xDF", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
        EXPECT_EQ(NamePattern(c.pattern).Matches(c.name), c.matches);
    }
}

TEST(NamePatternTest, AgreesWithFnmatchOnRandomAsciiNames) {
    // fnmatch with case folding is the independent model for ASCII names
    // and patterns without brackets or backslashes.
    std::mt19937 random(7);
    const std::string alphabet = "abAB.*?";
    const auto text = [&](int length, bool pattern) {
        std::string s;
        for (int i = 0; i < length; ++i) {
            s += alphabet[random() % (pattern ? alphabet.size() : 5)];
        }
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        const std::string pattern = text(static_cast<int>(random() % 7), true);
        const std::string name = text(static_cast<int>(random() % 9), false);
        SCOPED_TRACE(pattern + " / " + name);
        ASSERT_EQ(NamePattern(pattern).Matches(name),
                  ::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0);
    }
}

BlockTables TablesOf(const std::vector<std::string>& names) {
    BlockTables tables;
    std::string error;
    int32_t offset = 1000;
    for (const std::string& name : names) {
        DirEntry entry;
        entry.Length = 40;
        entry.Offset = offset;
        std::memcpy(entry.Name.data(), name.data(), std::min(name.size(), entry.Name.size()));
        BlockHeader header;
        header.HeaderLength = 8;
        header.End = offset + 20;
        EXPECT_TRUE(tables.Add(entry, header, error)) << error;
        offset += 100;
    }
    return tables;
}

TEST(BlockFinderTest, NextAndPreviousGoRoundFromTheCurrentBlock) {
    const BlockTables tables =
        TablesOf({"a.spr", "b.txt", "c.SPR", "d.aud", "e.spr", "f.txt"}); // blocks 1 to 6
    const NamePattern sprites("*.spr");
    using D = BlockFinder::Direction;
    struct Step {
        int32_t from;
        D direction;
        int32_t found;
    };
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
    EXPECT_EQ(BlockFinder::Next(tables, 6, NamePattern("d.aud"), 4, D::Forward), 4);
    EXPECT_EQ(BlockFinder::Next(tables, 6, NamePattern("d.aud"), 4, D::Backward), 4);
    EXPECT_EQ(BlockFinder::Next(tables, 6, NamePattern("*.smk"), 2, D::Forward), 0);
    // Only the listed rows are searched.
    EXPECT_EQ(BlockFinder::Next(tables, 4, NamePattern("f.txt"), 0, D::Forward), 0);
    EXPECT_EQ(BlockFinder::Next(tables, 0, sprites, 0, D::Forward), 0);
    EXPECT_EQ(BlockFinder::Next(BlockTables(), 5, sprites, 0, D::Forward), 0);
}

// The finder's order, matching every name: the independent model of the
// scans over the names' pools.
int32_t ModelNext(const BlockTables& tables, int32_t rows, const NamePattern& pattern, int32_t from,
                  BlockFinder::Direction direction) {
    rows = std::min(rows, tables.Count());
    if (rows <= 0) {
        return 0;
    }
    from = std::clamp(from, 0, rows);
    for (int32_t step = 1; step <= rows; ++step) {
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
        "*q*",   "q",     "*Q",     "q*",    "*q?b",        "*\xC9*", "*\xE9?*",
        "\x9a*", "*\x8A", "*\x9f*", "*\xFF", "*a*q*",       "*b*",    "*",
        "?",     "",      "ab",     "*q*q*", "*\xE9*\x9A*", "b?.?",   "*.__",
    };
    using D = BlockFinder::Direction;
    for (const char* text : patterns) {
        const NamePattern pattern(text);
        for (int i = 0; i < 60; ++i) {
            const auto from = static_cast<int32_t>(random() % (count + 1));
            const int32_t rows = i % 5 == 0 ? static_cast<int32_t>(random() % (count + 1)) : count;
            const D direction = i % 2 == 0 ? D::Forward : D::Backward;
            SCOPED_TRACE(std::string(text) + " from " + std::to_string(from) + " of " +
                         std::to_string(rows) +
                         (direction == D::Forward ? " forward" : " backward"));
            ASSERT_EQ(BlockFinder::Next(tables, rows, pattern, from, direction),
                      ModelNext(tables, rows, pattern, from, direction));
        }
    }
}

TEST(NamePatternTest, RequiredBytesAndOtherCases) {
    EXPECT_EQ(NamePattern("*HeRo?.s*p").RequiredBytes(), "hero.sp");
    EXPECT_EQ(NamePattern("*?*").RequiredBytes(), "");
    EXPECT_EQ(NamePattern("\xC9T\xE9").RequiredBytes(), "\xE9t");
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
