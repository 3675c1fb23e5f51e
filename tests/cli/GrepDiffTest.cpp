// korvex-cli grep and diff as a user runs them: the lines, the JSON, the
// exit statuses, a damaged block in the middle, and diff against a folder
// that extract --all wrote.

#include "CliProcess.h"

#include "ArchiveBuilder.h"
#include "FileBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace korvex::test {
namespace {

namespace fs = std::filesystem;

// One archive of five blocks, written anew for each test. Blocks are numbered from 1 in the order
// they are added, so the second MUSIC.AUD is block 3 and the accented text block 4. The expected
// counts and numbers below rest on that order and on "key" occurring in blocks 1 and 2 alone.
class GrepTest : public ::testing::Test {
protected:
    void SetUp() override {
        ArchiveBuilder builder;
        // The first line is 17 bytes with its newline, so the second "key" starts at 17 + 8 = 25,
        // the byte 01 is at 28 and "line" at 29.
        builder.Add("readme.txt", "The key is here.\nAnother key\x01line.");
        // The length is given because a string made from the bare literal would end at its first
        // zero byte.
        builder.Add("MUSIC.AUD", std::string("\0\0key\0", 6));
        builder.Add("MUSIC.AUD", "no match");
        builder.Add("caf\xE9.txt", accented);
        builder.Add("a/b.bin", std::string("\xDE\xAD\xBE\xEF", 4));
        ASSERT_TRUE(builder.WriteTo(archive));
    }

    // Must stay above archive: members are initialised in the order of their declaration, and
    // archive asks folder for its path.
    TempDir folder;
    std::string archive = folder.File("game.cfs");
    // CAFÉ and café in Windows-1252, CAFÉ in UTF-8, café in UTF-16LE.
    const std::string accented = "CAF\xC9 caf\xE9 CAF\xC3\x89 " + std::string("c\0a\0f\0\xE9\0", 8);
};

// The context is up to 16 bytes on either side of the match, cut at the ends of the block. The
// match at 4 has 4 bytes before it and runs on to byte 23; the one at 25 begins its context at 9,
// the "s" of "is".
TEST_F(GrepTest, OneLineAMatchWithTheExtractedNameOffsetAndContext) {
    const auto result = Cli({"grep", "key", archive});
    EXPECT_EQ(result.status, 0) << result.err;
    // Control bytes as '.', the name as extract --all names the file, the
    // second MUSIC.AUD being "MUSIC (2).AUD" (not matched here).
    EXPECT_EQ(result.out, "readme.txt:4:The key is here..Anothe\n"
                          "readme.txt:25:s here..Another key.line.\n"
                          "MUSIC.AUD:2:..key.\n");
    EXPECT_EQ(result.err, "");
    // 29 is 0x1d. The option changes how the offset is written, not the context.
    const auto hex = Cli({"grep", "--hex-offsets", "line", archive});
    EXPECT_EQ(hex.out, "readme.txt:0x1d:re..Another key.line.\n");
}

// 0 when something matched, 1 when nothing did, 2 when the search could not be done as asked.
TEST_F(GrepTest, ExitStatusesAsGrep) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
    };
    // Block 3 holds "no match", so choosing it alone turns a found "key" into status 1. A
    // selection that chooses nothing is trouble instead, though the archive itself is readable.
    const Case cases[] = {
        {{"grep", "key", archive}, 0},
        {{"grep", "absent", archive}, 1},
        {{"grep", "key", archive, "3"}, 1},          // only the chosen block
        {{"grep", "key", archive, "nosuch.txt"}, 2}, // a selection that chooses nothing
        {{"grep", "key", folder.File("missing.cfs")}, 2},
        {{"grep", "-x", "de a", archive}, 2}, // half a byte
        {{"grep", "-E", "a(", archive}, 2},   // a wrong expression
        {{"grep", "", archive}, 2},           // an empty pattern
        {{"grep", "-E", "--encoding=utf-16le", "k", archive}, 2},
        {{"grep", "-x", "-i", "de", archive}, 2}, // usage: -i with bytes
        {{"grep", "--encoding=latin9", "k", archive}, 2},
    };
    for (const Case& c : cases) {
        const auto result = Cli(c.arguments);
        // The words of the command, for the failure message only.
        std::string shown;
        for (const std::string& word : c.arguments) {
            shown += word + " ";
        }
        EXPECT_EQ(result.status, c.status) << shown << "\n" << result.err;
        if (c.status == 2) {
            // rfind from position 0 can match only at the very start, so this asks for a prefix.
            EXPECT_EQ(result.err.rfind("korvex-cli: ", 0), 0U) << result.err;
        }
    }
}

TEST_F(GrepTest, CountsNamesLimitsAndSelection) {
    // Blocks without a match get no line, not a count of 0.
    EXPECT_EQ(Cli({"grep", "-c", "key", archive}).out, "readme.txt:2\nMUSIC.AUD:1\n");
    EXPECT_EQ(Cli({"grep", "-l", "key", archive}).out, "readme.txt\nMUSIC.AUD\n");
    // The limit holds for the whole archive, not for each block: after one match in readme.txt the
    // one in MUSIC.AUD is not shown. Below, a limit of 2 is used up by readme.txt, so MUSIC.AUD
    // gets no count.
    EXPECT_EQ(Cli({"grep", "-m", "1", "key", archive}).out,
              "readme.txt:4:The key is here..Anothe\n");
    EXPECT_EQ(Cli({"grep", "-c", "-m", "2", "key", archive}).out, "readme.txt:2\n");
    EXPECT_EQ(Cli({"grep", "-c", "key", archive, "MUSIC.AUD"}).out, "MUSIC.AUD:1\n");
    EXPECT_EQ(Cli({"grep", "-c", "key", archive, "--ignore-name-case", "music.aud"}).out,
              "MUSIC.AUD:1\n");
    // Only block 3 holds "match", so this shows the number that the second file of one name gets.
    EXPECT_EQ(Cli({"grep", "-l", "match", archive}).out, "MUSIC (2).AUD\n");
    // The slash of the block's name a/b.bin becomes an underscore, as in the extracted file.
    EXPECT_EQ(Cli({"grep", "-l", "-x", "deadbeef", archive}).out, "a_b.bin\n");
}

// The block holds the word four times in three encodings. Without --encoding the pattern is tried
// in each of them, and every match says which one found it.
TEST_F(GrepTest, EveryEncodingAnyCaseAndTheJsonSayWhichMatched) {
    const auto json = Cli({"grep", "--json", "-i", "café", archive});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto matches = nlohmann::json::parse(json.out);
    ASSERT_EQ(matches.size(), 4U) << json.out;
    const char* encodings[] = {"cp1252", "cp1252", "utf-8", "utf-16le"};
    // The two Windows-1252 words take 4 bytes and a space each, so they start at 0 and 5. The
    // UTF-8 word starts at 10 and takes 5 bytes, as its É is two; after one more space the
    // UTF-16LE word starts at 16.
    const int offsets[] = {0, 5, 10, 16};
    for (std::size_t i = 0; i < matches.size(); ++i) {
        EXPECT_EQ(matches[i]["block"], 4);
        // The name is stored with the single byte E9 and comes out as UTF-8.
        EXPECT_EQ(matches[i]["name"], "café.txt");
        EXPECT_EQ(matches[i]["encoding"], encodings[i]) << i;
        EXPECT_EQ(matches[i]["offset"], offsets[i]) << i;
    }
    EXPECT_EQ(matches[0]["length"], 4);
    // 20 bytes: the 4 of the match and the 16 after it, which end halfway through the UTF-16LE
    // word.
    EXPECT_EQ(matches[0]["context"]["hex"], "434146c920636166e920434146c3892063006100");
    EXPECT_EQ(matches[0]["context"]["before"], 0);
    EXPECT_EQ(matches[0]["context"]["after"], 16);
    // Only 5 bytes precede the second match, so its context starts at the beginning of the block.
    EXPECT_EQ(matches[1]["context"]["before"], 5);
    // Decoded from Windows-1252, escaped by JSON.
    EXPECT_EQ(matches[0]["context"]["text"].dump(), R"("CAFÉ café CAFÃ‰ c\u0000a\u0000")");
    // Without -i the capitals are not found; one encoding at a time.
    EXPECT_EQ(Cli({"grep", "-c", "café", archive}).out, "café.txt:2\n");
    // The UTF-8 word is in capitals, so it is found only by the next command, with -i.
    EXPECT_EQ(Cli({"grep", "-c", "--encoding=utf-8", "café", archive}).status, 1);
    EXPECT_EQ(Cli({"grep", "-c", "-i", "--encoding=utf-8", "café", archive}).out, "café.txt:1\n");
    EXPECT_EQ(Cli({"grep", "-c", "-i", "--encoding=cp1252", "café", archive}).out, "café.txt:2\n");
    // Big-endian text would need a zero byte before the "c", where this block has a space.
    EXPECT_EQ(Cli({"grep", "-c", "--encoding=utf-16be", "café", archive}).status, 1);
    // A regular expression of any case, É found by é in Windows-1252; one
    // object a line.
    const auto lines = Cli({"grep", "--jsonl", "-E", "-i", "caf[eé] caf", archive});
    ASSERT_EQ(lines.status, 0) << lines.err;
    // The first newline is also the last byte: exactly one line.
    EXPECT_EQ(lines.out.find("\n"), lines.out.size() - 1) << lines.out;
    const auto line = nlohmann::json::parse(lines.out);
    EXPECT_EQ(line["offset"], 0);
    EXPECT_EQ(line["length"], 8);
    EXPECT_EQ(line["encoding"], "cp1252");
}

// Matches in the other blocks do not bring the status back to 0, so a script can tell that the
// search was incomplete.
TEST(GrepDamaged, ADamagedBlockMidArchiveIsReportedTheOthersSearchedAndTheStatusIs2) {
    TempDir folder;
    ArchiveBuilder builder;
    builder.Add("one.txt", "key 1");
    builder.Add("two.txt", "key 2");
    // Applies to two.txt, the block added last, so it must come before three.txt is added. The end
    // it declares, 1,073,741,824, lies far past the end of this small file.
    builder.LastBlock().endOverride = 1 << 30;
    builder.Add("three.txt", "key 3");
    ASSERT_TRUE(builder.WriteTo(folder.File("d.cfs")));
    const auto result = Cli({"grep", "-c", "key", folder.File("d.cfs")});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "one.txt:1\nthree.txt:1\n");
    EXPECT_EQ(result.err.rfind("korvex-cli: Block 2: ", 0), 0U) << result.err;
}

// 120 blocks of 100,000 bytes, 12 MB in all, with results that must come out in archive order
// whichever block is finished first.
TEST(GrepLarge, ThreadsKeepBlockAndOffsetOrderInALargeArchive) {
    TempDir folder;
    ArchiveBuilder builder;
    std::string expected;
    for (int i = 0; i < 120; ++i) {
        ArchiveBuilder::Block block;
        block.name = "b" + std::to_string(i) + ".dat";
        block.data.assign(100000, '.');
        // Block i gets i % 4 needles, at 1000, 31000 and 61000, so blocks with none lie between
        // those with up to three: 30 × (0 + 1 + 2 + 3) = 180 matches. The replacement has the
        // length of what it replaces, so the blocks keep their size.
        for (int k = 0; k < i % 4; ++k) {
            block.data.replace(static_cast<std::size_t>(1000 + 30000 * k), 6, "needle");
            expected += block.name + ":" + std::to_string(1000 + 30000 * k) + "\n";
        }
        builder.Add(std::move(block));
    }
    ASSERT_TRUE(builder.WriteTo(folder.File("big.cfs")));
    const auto result = Cli({"grep", "needle", folder.File("big.cfs")});
    ASSERT_EQ(result.status, 0) << result.err;
    std::string got;
    // Reduces each line to name and offset by cutting it at its second colon, since the context is
    // of no interest here: "b1.dat:1000:..." becomes "b1.dat:1000". It counts on names without a
    // colon and on a newline after the last line.
    for (std::size_t at = 0; at < result.out.size();) {
        const std::size_t end = result.out.find('\n', at);
        const std::string line = result.out.substr(at, end - at);
        got += line.substr(0, line.find(':', line.find(':') + 1)) + "\n";
        at = end + 1;
    }
    EXPECT_EQ(got, expected);
}

// Two archives that differ in each way diff can report: same.aud only moves, readme.txt and
// hero.spr change, gone.pal is missing from the new one and new.spr from the old one.
class DiffTest : public ::testing::Test {
protected:
    static std::string Archive(const TempDir& folder, const std::string& name,
                               const std::vector<std::pair<std::string, std::string>>& blocks) {
        ArchiveBuilder builder;
        for (const auto& [blockName, data] : blocks) {
            builder.Add(blockName, data);
        }
        const std::string path = folder.File(name);
        // EXPECT and not ASSERT, as ASSERT returns without a value and this function has to return
        // the path.
        EXPECT_TRUE(builder.WriteTo(path));
        return path;
    }

    // Must stay above the two paths, whose initialisers already write archives into it.
    TempDir folder;
    // readme.txt goes from 4 + 4 + 6 = 14 bytes to 4 + 2 + 6 = 12. Block numbers count from 1 in
    // each archive separately.
    std::string oldPath = Archive(folder, "old.cfs",
                                  {{"readme.txt", "one\ntwo\nthree\n"},
                                   {"hero.spr", "HERO"},
                                   {"gone.pal", "PAL"},
                                   {"same.aud", "AUDIO"}});
    std::string newPath = Archive(folder, "new.cfs",
                                  {{"same.aud", "AUDIO"},
                                   {"readme.txt", "one\n2\nthree\n"},
                                   {"hero.spr", "HERO!"},
                                   {"new.spr", "NEW"}});
};

TEST_F(DiffTest, LinesInNewsOrderTheSummaryAndTheExitStatus) {
    // --moved adds the "=" line and the count in brackets. readme.txt and hero.spr have new
    // numbers too, but they count as changed and not as moved. The removed gone.pal comes after
    // hero.spr, which it follows in OLD.
    const auto result = Cli({"diff", oldPath, newPath, "--moved"});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, "= same.aud (block 4 → 1, 5 bytes)\n"
                          "~ readme.txt (block 1 → 2, 14 → 12 bytes)\n"
                          "~ hero.spr (block 2 → 3, 4 → 5 bytes)\n"
                          "- gone.pal (block 3, 3 bytes)\n"
                          "+ new.spr (block 4, 3 bytes)\n"
                          "1 added, 1 removed, 2 changed, 1 same (1 moved)\n");
    EXPECT_EQ(Cli({"diff", oldPath, newPath, "--stat"}).out,
              "1 added, 1 removed, 2 changed, 1 same\n");
    EXPECT_EQ(Cli({"diff", oldPath, oldPath}).status, 0);
    EXPECT_EQ(Cli({"diff", oldPath, folder.File("missing.cfs")}).status, 2);
}

TEST_F(DiffTest, PatchOfChangedTextsIsDiffU) {
    // Each side of the header is the archive's path, a colon and the block's name. The hunk spans
    // all three lines on both sides.
    const auto result = Cli({"diff", "-p", oldPath, newPath});
    EXPECT_EQ(result.status, 1);
    const std::string patch = "--- " + oldPath + ":readme.txt\n+++ " + newPath +
                              ":readme.txt\n@@ -1,3 +1,3 @@\n one\n-two\n+2\n three\n";
    EXPECT_NE(result.out.find("~ readme.txt (block 1 → 2, 14 → 12 bytes)\n" + patch),
              std::string::npos)
        << result.out;
    // Only text blocks get one.
    EXPECT_EQ(result.out.find("HERO"), std::string::npos);
}

TEST_F(DiffTest, Json) {
    const auto result = Cli({"diff", "--json", oldPath, newPath});
    EXPECT_EQ(result.status, 1);
    const auto json = nlohmann::json::parse(result.out);
    EXPECT_EQ(json["same"], 1);
    ASSERT_EQ(json["added"].size(), 1U);
    // The whole object is compared, so a further field would fail here too.
    EXPECT_EQ(json["added"][0], (nlohmann::json{{"block", 4}, {"name", "new.spr"}, {"size", 3}}));
    ASSERT_EQ(json["removed"].size(), 1U);
    // A removed block has its number in OLD, an added one its number in NEW.
    EXPECT_EQ(json["removed"][0]["block"], 3);
    ASSERT_EQ(json["changed"].size(), 2U);
    // Changed blocks come in NEW's order, which puts readme.txt first.
    EXPECT_EQ(json["changed"][1]["name"], "hero.spr");
    EXPECT_EQ(json["changed"][1]["old_block"], 2);
    EXPECT_EQ(json["changed"][1]["new_block"], 3);
    EXPECT_EQ(json["changed"][1]["old_size"], 4);
    EXPECT_EQ(json["changed"][1]["new_size"], 5);
}

TEST_F(DiffTest, ABlockThatCannotBeReadIsTroubleTheOthersStillCompared) {
    // NEW ends inside the data of its last block, which has OLD's size.
    ArchiveBuilder builder;
    builder.Add("readme.txt", "one\ntwo\nthree\n").Add("hero.spr", "HERO");
    ArchiveBuilder::Layout layout;
    std::string bytes = builder.Build(&layout);
    // dataStarts counts from 0, so this is the second block, of whose 4 bytes 2 are kept. Its
    // declared size is still 4, so the sizes agree and the trouble shows only when the data is
    // read.
    bytes.resize(static_cast<std::size_t>(layout.dataStarts[1]) + 2);
    ASSERT_TRUE(WriteFile(folder.File("cut.cfs"), bytes));
    const std::string old =
        Archive(folder, "two.cfs", {{"readme.txt", "one\ntwo\nthree\n"}, {"hero.spr", "HERO"}});
    const auto result = Cli({"diff", old, folder.File("cut.cfs")});
    EXPECT_EQ(result.status, 2);
    // The unreadable block is in none of the counts.
    EXPECT_EQ(result.out, "0 added, 0 removed, 0 changed, 1 same\n");
    EXPECT_EQ(result.err.rfind("korvex-cli: Block 2: ", 0), 0U) << result.err;
}

TEST_F(DiffTest, AgainstTheFolderExtractAllWrote) {
    const std::string files = folder.File("files");
    // Two blocks of one name: the folder has "x.dat" and "x (2).dat".
    const std::string archive =
        Archive(folder, "dup.cfs", {{"x.dat", "first"}, {"x.dat", "second"}, {"a/b", "ab"}});
    ASSERT_EQ(Cli({"extract", archive, "--all", "-o", files}).status, 0);
    const auto same = Cli({"diff", archive, files});
    // The folder has no "a/b" but "a_b", so equality here means that diff gives blocks the same
    // file names as extract does.
    EXPECT_EQ(same.status, 0) << same.out << same.err;
    EXPECT_EQ(same.out, "0 added, 0 removed, 0 changed, 3 same\n");

    // As long as "second", so only comparing the contents can find the change.
    ASSERT_TRUE(WriteFile(files + "/x (2).dat", "SECOND"));
    ASSERT_TRUE(WriteFile(files + "/extra.txt", "extra"));
    fs::remove(files + "/a_b");
    const auto changed = Cli({"diff", archive, files});
    EXPECT_EQ(changed.status, 1);
    // Blocks go by their stored name, except that the second x.dat carries its file's number. A
    // file that is only in the folder has no block number to show.
    EXPECT_EQ(changed.out, "~ x (2).dat (block 2, 6 → 6 bytes)\n"
                           "- a/b (block 3, 2 bytes)\n"
                           "+ extra.txt (5 bytes)\n"
                           "1 added, 1 removed, 1 changed, 1 same\n");
}

} // namespace
} // namespace korvex::test
