/*
 * Holds the two comparisons against independent answers. For archives, two byte strings are
 * written out, loaded into tables and turned into sides for ArchiveDiff, while DiffModel works
 * from the same bytes; lines, counts and verdict must agree. For texts, UnifiedDiff is set beside
 * the system's diff program, and a few hunks are spelled out in full. The random inputs come from
 * fixed seeds, so a failing run can be repeated.
 */
#include "operations/compare/ArchiveDiff.h"
#include "operations/compare/UnifiedDiff.h"

#include "format/BlockTables.h"
#include "operations/load/LoadDirectory.h"

#include "ArchiveBuilder.h"
#include "DiffModel.h"
#include "FakeScreen.h"
#include "FileBytes.h"
#include "RandomArchive.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace korvex::test {
namespace {

// Keeps the tables next to the side made from them, so both live until the comparison's result has
// been checked.
struct Loaded {
    BlockTables tables;
    DiffSide side;
};

// Returns void because the ASSERT macros need it; a failed one leaves only this helper, and the
// calling test goes on.
void Load(const std::string& path, const std::string& bytes, Loaded& loaded) {
    ASSERT_TRUE(WriteFile(path, bytes));
    FakeScreen screen;
    ASSERT_TRUE(screen.LoadAndLog(path, loaded.tables).IsDone());
    loaded.side = DiffSide::OfArchive(loaded.tables, loaded.tables.Count(), false);
}

// A random new version of a random archive: blocks changed in place (same
// size, other bytes), grown, removed, added, renamed, given a name another
// block has, and blocks of the same bytes moved to other numbers.
RandomArchive Patched(const RandomArchive& old, std::mt19937& random) {
    RandomArchive patched = old;
    auto& blocks = patched.blocks;
    const auto pick = [&] { return random() % blocks.size(); };
    const int edits = 1 + static_cast<int>(random() % 6);
    // Removals can use up the blocks, and pick would then divide by zero, so emptiness is checked
    // before every edit.
    for (int e = 0; e < edits && !blocks.empty(); ++e) {
        switch (random() % 7) {
        case 0: { // other bytes, same size
            std::string& data = blocks[pick()].data;
            if (!data.empty()) {
                // XOR with a value other than zero is sure to change the byte, while the size
                // stays the same. An empty block is left alone.
                data[random() % data.size()] ^= 0x5A;
            }
            break;
        }
        case 1:
            blocks[pick()].data += "grown";
            break;
        case 2:
            blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(pick()));
            break;
        case 3: {
            ArchiveBuilder::Block block = blocks[pick()];
            block.name = "new" + std::to_string(random() % 1000) + ".dat";
            blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(pick()), block);
            break;
        }
        case 4:
            // Only three names are possible, so two renames in one patch can also produce a
            // repeated name.
            blocks[pick()].name = "renamed" + std::to_string(random() % 3) + ".txt";
            break;
        case 5: // a duplicated name, with bytes of its own
            // Both picks may fall on the same block, and then nothing changes.
            blocks[pick()].name = blocks[pick()].name;
            break;
        default: // the same bytes at another number
            std::swap(blocks[pick()], blocks[pick()]);
            break;
        }
    }
    return patched;
}

TEST(ArchiveDiffTest, AgreesWithTheModelOverRandomArchivesAndPatches) {
    // One generator serves all the rounds, so the patch for a seed depends on the rounds before
    // it: to repeat a failing seed, run the loop from the start.
    std::mt19937 random(2024);
    TempDir folder;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        // The second argument runs from 4 to 15: seed 11 gives 15 and seed 12 gives 4 again.
        RandomArchive old = RandomArchive::Make(seed, 4 + static_cast<int>(seed % 12));
        // Names repeated in the old archive too.
        if (seed % 3 == 0) {
            old.blocks[1].name = old.blocks[0].name;
        }
        const RandomArchive neu = Patched(old, random);
        const std::string oldBytes = old.Bytes();
        const std::string newBytes = neu.Bytes();
        Loaded a;
        Loaded b;
        Load(folder.File("old.cfs"), oldBytes, a);
        Load(folder.File("new.cfs"), newBytes, b);
        const DiffResult result = ArchiveDiff::Compare(a.side, b.side);
        const DiffModel model = DiffModel::Of(oldBytes, newBytes);
        SCOPED_TRACE("seed " + std::to_string(seed));

        std::vector<int32_t> added;
        std::vector<int32_t> removed;
        std::vector<std::pair<int32_t, int32_t>> changed;
        std::vector<std::pair<int32_t, int32_t>> moved;
        // Block numbers start at 1, so 0 lies below the first. The strict comparison also catches
        // a NEW block listed twice; lines without a NEW block are passed over.
        int32_t lastNew = 0;
        for (const DiffLine& line : result.Lines) {
            if (line.neu != nullptr) {
                EXPECT_GT(line.neu->Block, lastNew) << "not in NEW's order";
                lastNew = line.neu->Block;
            }
            switch (line.kind) {
            case DiffLine::Kind::Added:
                added.push_back(line.neu->Block);
                break;
            case DiffLine::Kind::Removed:
                removed.push_back(line.old->Block);
                break;
            case DiffLine::Kind::Changed:
                changed.emplace_back(line.old->Block, line.neu->Block);
                break;
            case DiffLine::Kind::Moved:
                moved.emplace_back(line.old->Block, line.neu->Block);
                break;
            }
        }
        // Only the removed blocks are sorted: their place among the lines is not tested here,
        // while the other lists must already come in the model's order.
        std::sort(removed.begin(), removed.end());
        EXPECT_EQ(added, model.added);
        EXPECT_EQ(removed, model.removed);
        EXPECT_EQ(changed, model.changed);
        EXPECT_EQ(moved, model.moved);
        EXPECT_EQ(result.Same, model.same);
        EXPECT_EQ(result.Added, static_cast<int64_t>(model.added.size()));
        EXPECT_EQ(result.Changed, static_cast<int64_t>(model.changed.size()));
        EXPECT_TRUE(result.Errors.empty());
        // Moved blocks are left out on purpose: archives that differ only in where their blocks
        // stand do not count as different.
        EXPECT_EQ(result.Different(),
                  !model.added.empty() || !model.removed.empty() || !model.changed.empty());
    }
}

TEST(ArchiveDiffTest, ABlockThatCannotBeReadIsTroubleAndTheOthersCompared) {
    TempDir folder;
    ArchiveBuilder old;
    old.Add("a.dat", "same").Add("b.dat", "1234").Add("c.dat", "old");
    // In NEW, b.dat has the same size in the directory, but the file ends
    // inside its data; it is the last block so the rest stays readable.
    ArchiveBuilder neu;
    neu.Add("a.dat", "same").Add("c.dat", "new").Add("b.dat", "wxyz");
    ArchiveBuilder::Layout layout;
    std::string bytes = neu.Build(&layout);
    // Index 2 is the third block, b.dat; two bytes past its start leaves "wx" of "wxyz".
    bytes.resize(static_cast<std::size_t>(layout.dataStarts[2]) + 2);
    Loaded a;
    Loaded b;
    Load(folder.File("old.cfs"), old.Build(), a);
    Load(folder.File("new.cfs"), bytes, b);
    ASSERT_EQ(b.tables.Count(), 3);
    const DiffResult result = ArchiveDiff::Compare(a.side, b.side);
    ASSERT_EQ(result.Errors.size(), 1U);
    // The number is the block's place in NEW, where b.dat is third; in OLD it is second.
    EXPECT_NE(result.Errors[0].find("Block 3: "), std::string::npos) << result.Errors[0];
    // The unreadable b.dat is in none of the counts, only in Errors. c.dat has three bytes on both
    // sides, so only reading them shows the change.
    EXPECT_EQ(result.Same, 1);    // a.dat
    EXPECT_EQ(result.Changed, 1); // c.dat
    EXPECT_EQ(result.Added + result.Removed, 0);
}

// GNU diff -u of two files, without its two header lines.
std::string GnuDiff(const TempDir& folder, const std::string& a, const std::string& b) {
    WriteFile(folder.File("a"), a);
    WriteFile(folder.File("b"), b);
    // The labels stand in the header lines in place of the file names and times, so the output can
    // be compared with UnifiedDiff's as a whole.
    const std::string command =
        "diff -u --label A --label B '" + folder.File("a") + "' '" + folder.File("b") + "'";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            out.append(buffer, got);
        }
        ::pclose(pipe);
    }
    return out;
}

TEST(UnifiedDiffTest, PrintsWhatDiffUPrintsOverRandomTexts) {
    // Without a working diff program there is nothing to compare with, so the test is skipped and
    // does not fail.
    if (std::system("diff --version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no diff";
    }
    TempDir folder;
    std::mt19937 random(99);
    const auto text = [&](int lines) {
        std::string t;
        for (int i = 0; i < lines; ++i) {
            // With only six different lines, repeats are common and a line often has several
            // possible partners.
            t += "line " + std::to_string(random() % 6) + "\n";
        }
        if (random() % 3 == 0 && !t.empty()) {
            t.pop_back(); // no newline at the end
        }
        return t;
    };
    int differing = 0;
    for (int round = 0; round < 300; ++round) {
        const std::string a = text(static_cast<int>(random() % 30));
        std::string b = a;
        if (random() % 2 == 0) {
            b = text(static_cast<int>(random() % 30));
        } else {
            // A few lines changed in a long common text: hunks apart and merged.
            for (int edit = 0; edit < 3; ++edit) {
                const std::size_t at = b.empty() ? 0 : random() % b.size();
                b.insert(at, "edit\n");
            }
        }
        const std::string ours = UnifiedDiff::Of(a, b, "A", "B");
        const std::string theirs = GnuDiff(folder, a, b);
        if (a == b) {
            EXPECT_EQ(ours, "");
            continue;
        }
        ++differing;
        // The scripts may differ where several shortest ones exist; the
        // hunks' headers and the lines they take must still agree when
        // both found the same script, which the line counts tell.
        if (ours != theirs) {
            // Both must at least be shortest: the same count of - and + lines.
            const auto count = [](const std::string& d, char mark) {
                int n = 0;
                std::size_t at = 0;
                while ((at = d.find('\n', at)) != std::string::npos) {
                    ++at;
                    // Looks only at what follows a newline, so the first header is never reached
                    // and the second is ruled out by its "+++ ". The random texts hold no '-' or
                    // '+', so no line of theirs can be mistaken for a header.
                    if (at < d.size() && d[at] == mark && d.compare(at, 4, "--- ") != 0 &&
                        d.compare(at, 4, "+++ ") != 0) {
                        ++n;
                    }
                }
                return n;
            };
            EXPECT_EQ(count(ours, '-'), count(theirs, '-')) << ours << "\nvs\n" << theirs;
            EXPECT_EQ(count(ours, '+'), count(theirs, '+')) << ours << "\nvs\n" << theirs;
        }
    }
    // Guards against a test that compares nothing: about half the 300 rounds edit a copy and are
    // sure to differ.
    EXPECT_GT(differing, 100);
}

TEST(UnifiedDiffTest, KnownHunks) {
    EXPECT_EQ(UnifiedDiff::Of("a\nb\nc\n", "a\nB\nc\n", "A", "B"),
              "--- A\n+++ B\n@@ -1,3 +1,3 @@\n a\n-b\n+B\n c\n");
    // An empty side is written as 0,0, and a count of one is left out, hence "+1" and not "+1,1".
    EXPECT_EQ(UnifiedDiff::Of("", "x\n", "A", "B"), "--- A\n+++ B\n@@ -0,0 +1 @@\n+x\n");
    // The same letter with and without its newline makes two different lines; the marker follows
    // the one that lacks it.
    EXPECT_EQ(UnifiedDiff::Of("x", "x\n", "A", "B"),
              "--- A\n+++ B\n@@ -1 +1 @@\n-x\n\\ No newline at end of file\n+x\n");
}

} // namespace
} // namespace korvex::test
