// The mount's names against the batch's own plan: every block must be named
// exactly as extract --all names its file, and found again by that name.

#include "cli/mount/MountNames.h"

#include "operations/batch/BatchPlan.h"
#include "operations/load/QuietLoad.h"

#include "ArchiveBuilder.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace korvex::test {
namespace {

// Loads an archive of blocks with these names.
void Load(const std::vector<std::string>& names, const TempDir& dir, BlockTables& tables) {
    ArchiveBuilder builder;
    for (const std::string& name : names) {
        builder.Add(name, "x");
    }
    const std::string archive = dir.File("names.cfs");
    ASSERT_TRUE(builder.WriteTo(archive));
    ASSERT_TRUE(QuietLoad(archive, tables).IsDone());
}

// Every block's name is the plan's, and names its block; the names that
// are not handed out find nothing.
void ExpectThePlansNames(const std::vector<std::string>& names,
                         const std::vector<std::string>& absent) {
    TempDir dir;
    BlockTables tables;
    Load(names, dir, tables);
    ASSERT_EQ(tables.Count(), static_cast<int32_t>(names.size()));
    BatchPlan plan;
    std::string error;
    ASSERT_TRUE(BatchPlan::MakeAll(tables, dir.Path(), plan, error)) << error;

    cli::MountNames mounted;
    mounted.Build(tables);
    ASSERT_EQ(mounted.Count(), tables.Count());
    for (const BatchItem& item : plan.Items()) {
        EXPECT_EQ(mounted.NameOf(item.BlockNumber), item.FileName) << item.BlockNumber;
        EXPECT_EQ(mounted.Find(item.FileName), item.BlockNumber) << item.FileName;
    }
    for (const std::string& name : absent) {
        EXPECT_EQ(mounted.Find(name), 0) << name;
    }
}

TEST(MountNamesTest, NamesAreTheBatchsAndFindTheirBlocks) {
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<std::string> absent;
    };
    const std::vector<Case> cases = {
        {"plain names", {"a.txt", "b.spr", "c"}, {"d.txt", "A.TXT", "a.tx", ""}},
        {"repeats numbered in block order",
         {"MUSIC.AUD", "music.aud", "MUSIC.AUD", "MUSIC.AUD"},
         {"MUSIC (4).AUD", "music (2).aud"}},
        {"a numbered name taken before its repeat",
         {"a (2).txt", "a.txt", "a.txt", "a (2).txt"},
         {"a (4).txt"}},
        {"a numbered form claimed by a later block",
         {"a.txt", "a.txt", "a (2).txt", "a (2).txt"},
         {}},
        {"separators, controls and non-ASCII rewritten",
         {"../x.spr", "/abs.spr", "a\\b", "bell\x07.pal", "caf\xe9 \x80.txt", "\x81\x9f", "_.spr"},
         {"../x.spr", "a\\b", "caf\xe9 \x80.txt"}},
        {"names that stand for nothing get the block number, which may repeat",
         {"", ".", "..", "2", "3", ""},
         {".", ".."}},
        {"rewritten names colliding with plain ones", {"a_b", "a/b", "a\\b", "a_b"}, {}},
        {"no dot, a leading dot and several dots",
         {"readme", "readme", ".hidden", ".hidden", "x.tar.gz", "x.tar.gz"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectThePlansNames(c.names, c.absent);
    }
}

// Many blocks over a few names: long runs of repeats and numbered forms
// that other blocks also carry, past the table's first growth.
TEST(MountNamesTest, ManyRepeatsOfAFewNames) {
    std::mt19937 random(77);
    const std::vector<std::string> stems = {"a.txt", "a (2).txt", "a (3).txt", "b",
                                            "b (2)", "",          "c\xe9.pal", "c\xc3\xa9.pal"};
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) {
        names.push_back(stems[random() % stems.size()]);
    }
    ExpectThePlansNames(names, {"a (9999).txt", "d"});
}

} // namespace
} // namespace korvex::test
