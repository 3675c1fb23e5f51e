/*
 * Loads generated archives through a fake screen and checks the rows, progress, log and tables
 * that result. A builder writes the file at archivePath, LoadAndLog reads it into tables, and the
 * assertions then look at what the screen recorded. Screen and tables belong to the fixture, so a
 * test that loads more than once puts in a fresh FakeScreen before it checks the next load.
 * Cancelling and running out of memory are set off from the onEvents hook, which gets the number
 * of the current pass, one for each block.
 */
#include "OperationsFixture.h"

#include "format/ArchiveFile.h"
#include "format/ByteOrder.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <fstream>
#include <new>

namespace korvex::test {
namespace {

using Calls = std::vector<std::string>;
using Row = FakeScreen::Row;

// The bytes this process has read by read calls so far (rchar).
int64_t ReadCharacters() {
    // Linux lists the process's counters here as lines of a name and a number, which the loop
    // reads in pairs. The result is -1 if the file cannot be opened or has no such line.
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return -1;
}

// Adds the steps these tests share: writing an archive and loading it, and checking that a load
// ended in one logged error.
class LoadDirectoryTest : public OperationsFixture {
protected:
    void Load(const ArchiveBuilder& builder) {
        // A failed ASSERT leaves only this helper, not the test that called it; the load is then
        // skipped and the test goes on with its own checks.
        ASSERT_TRUE(builder.WriteTo(archivePath, &layout));
        screen.LoadAndLog(archivePath, tables);
    }
    // For archives whose bytes were changed by hand after building. It leaves layout untouched, so
    // such a test must keep its own.
    void LoadBytes(const std::string& bytes) {
        ASSERT_TRUE(WriteFile(archivePath, bytes));
        screen.LoadAndLog(archivePath, tables);
    }
    void ExpectFailure(const std::string& part) {
        ASSERT_EQ(screen.log.size(), 1u);
        // rfind with position 0 can match only at the start, so this tests how the message begins.
        EXPECT_EQ(screen.log[0].rfind("--- Error --------------\r\n", 0), 0u) << screen.log[0];
        EXPECT_NE(screen.log[0].find(part), std::string::npos) << screen.log[0];
        EXPECT_FALSE(screen.progressVisible);
    }
};

TEST_F(LoadDirectoryTest, ListsEveryBlockInOrderWithTheSummary) {
    ArchiveBuilder builder;
    builder.Add("music.aud", std::string(1500, 'a')).Add("intro.smk", "vv").Add("empty.txt", "");
    Load(builder);

    EXPECT_EQ(screen.rows,
              (std::vector<Row>{{1, "music.aud", 1500}, {2, "intro.smk", 2}, {3, "empty.txt", 0}}));
    // The order matters: a block's row comes before its bar and its events, so a cancel during the
    // events finds the row already listed. The progress is hidden before the result is logged.
    EXPECT_EQ(screen.calls,
              (Calls{"ShowProgress", "AddFileItem", "SetBar", "DoEvents", "AddFileItem", "SetBar",
                     "DoEvents", "AddFileItem", "SetBar", "DoEvents", "HideProgress", "AddLog"}));
    EXPECT_EQ(screen.bars, (std::vector<int>{33, 67, 100}));
    EXPECT_EQ(screen.log, (std::vector<std::string>{"--- File info loaded ---\r\n3 blocks"}));

    ASSERT_EQ(tables.Count(), 3);
    EXPECT_EQ(tables.Header.BlockCount, 3);
    EXPECT_EQ(tables.ArchivePath, archivePath);
    // A record's length leaves out its own four bytes, so an entry of length 40 takes 44 bytes and
    // a header of length 60 takes 64.
    EXPECT_EQ(tables.EntryLength(1), 40);
    EXPECT_EQ(tables.HeaderOffset(2), layout.headerOffsets[1]);
    EXPECT_EQ(tables.HeaderLength(2), 60);
    EXPECT_EQ(tables.DataEnd(3), layout.dataEnds[2]);
    EXPECT_EQ(tables.NameOf(2), "intro.smk");
    EXPECT_EQ(tables.RangeOf(1).Start, layout.dataStarts[0]);
    EXPECT_EQ(tables.RangeOf(1).End, layout.dataEnds[0]);
    EXPECT_EQ(tables.RangeOf(1).Size, 1500);
}

TEST_F(LoadDirectoryTest, OneBlockLogsTheCountOne) {
    Load(ArchiveBuilder().Add("only.pal", std::string(768, 'p')));
    EXPECT_EQ(screen.rows, (std::vector<Row>{{1, "only.pal", 768}}));
    EXPECT_EQ(screen.log, (std::vector<std::string>{"--- File info loaded ---\r\n1 blocks"}));
}

TEST_F(LoadDirectoryTest, PercentagesRoundHalvesToEven) {
    ArchiveBuilder builder;
    for (int i = 0; i < 8; ++i) {
        builder.Add("b" + std::to_string(i), "x");
    }
    Load(builder);
    // One of eight is 12.5 and becomes 12, three of eight is 37.5 and becomes 38. Rounding halves
    // up would give 13, and 63 in place of 62.
    EXPECT_EQ(screen.bars, (std::vector<int>{12, 25, 38, 50, 62, 75, 88, 100}));
}

TEST_F(LoadDirectoryTest, ShortAndFullLengthEntriesGiveTheSameNames) {
    const std::vector<std::string> names = {"a.txt", "longer_name.spr", "x", "level1.ldf"};
    ArchiveBuilder full;
    ArchiveBuilder shortEntries;
    for (const std::string& name : names) {
        full.Add(name, "data");
        ArchiveBuilder::Block block;
        block.name = name;
        block.data = "data";
        // The 8 stands for the two four-byte fields between the length and the name. For "x" the
        // length is 8 + 1 + 1 = 10, against 40 with the full name field.
        block.entryLength = static_cast<int32_t>(8 + name.size() + 1); // name and its zero only
        shortEntries.Add(block);
    }
    Load(full);
    const std::vector<Row> fullRows = screen.rows;
    // Drops what the first load recorded, so the comparison sees the second load alone.
    screen = FakeScreen{};
    Load(shortEntries);
    EXPECT_EQ(screen.rows, fullRows);
    ASSERT_EQ(screen.rows.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(screen.rows[i].name, names[i]);
    }
}

TEST_F(LoadDirectoryTest, OddButLegalRecordsAreListed) {
    ArchiveBuilder builder;
    builder.Signature("????????");            // no signature test
    builder.Add(std::string(32, 'Z'), "abc"); // no zero byte in the name field
    ArchiveBuilder::Block wide;
    wide.name = "wide.spr";
    wide.data = "0123456789";
    wide.headerLength = 255; // data 259 bytes behind the header
    builder.Add(wide);
    builder.Add("plain.aud", "zz");
    builder.Add("negative.pal", "q");
    // This first build only tells where the data will start; the end to override can be worked out
    // only from that. Load then builds the archive again with the override.
    ArchiveBuilder::Layout probe;
    builder.Build(&probe);
    builder.LastBlock().endOverride = static_cast<int32_t>(probe.dataStarts[3] - 100); // E < S
    Load(builder);

    // The size is the end minus the start, neither checked nor cut at zero, so the last block
    // shows -100.
    EXPECT_EQ(screen.rows, (std::vector<Row>{{1, std::string(32, 'Z'), 3},
                                             {2, "wide.spr", 10},
                                             {3, "plain.aud", 2},
                                             {4, "negative.pal", -100}}));
    EXPECT_EQ(layout.dataStarts[1] - layout.headerOffsets[1], 259);
    EXPECT_EQ(tables.HeaderLength(2), 255);
    EXPECT_EQ(tables.RangeOf(2).Start, layout.dataStarts[1]);
    EXPECT_EQ(screen.log, (std::vector<std::string>{"--- File info loaded ---\r\n4 blocks"}));
}

TEST_F(LoadDirectoryTest, EndEqualToStartGivesSizeZero) {
    ArchiveBuilder builder;
    builder.Add("a.aud", "zz");
    ArchiveBuilder::Layout probe;
    builder.Build(&probe);
    // The block does hold two bytes, yet its size is 0: it comes from the end field, not from the
    // data present.
    builder.LastBlock().endOverride = static_cast<int32_t>(probe.dataStarts[0]);
    Load(builder);
    EXPECT_EQ(screen.rows, (std::vector<Row>{{1, "a.aud", 0}}));
}

TEST_F(LoadDirectoryTest, CountBelowOneFailsBeforeShowingProgress) {
    for (const int32_t count : {0, -1, INT32_MIN}) {
        screen = FakeScreen{};
        // The count in the archive's header is overridden, while one real block is still there to
        // be listed by mistake.
        Load(ArchiveBuilder().BlockCount(count).Add("a.txt", "a"));
        ExpectFailure("block count of " + std::to_string(count));
        EXPECT_TRUE(screen.rows.empty());
        EXPECT_EQ(std::count(screen.calls.begin(), screen.calls.end(), "ShowProgress"), 0);
    }
}

TEST_F(LoadDirectoryTest, MissingArchiveLogsTheOpenFailure) {
    archivePath = dir.File("no-such.cfs");
    screen.LoadAndLog(archivePath, tables);
    ExpectFailure("No such file or directory");
    EXPECT_EQ(tables.Count(), 0);
}

// The outcome as a value, beside the entry: what the command-line program
// and the window decide by.
TEST_F(LoadDirectoryTest, ReturnsWhatHappenedAsAValue) {
    ArchiveBuilder builder;
    for (int i = 1; i <= 4; ++i) {
        builder.Add("b" + std::to_string(i) + ".txt", "x");
    }
    ASSERT_TRUE(builder.WriteTo(archivePath, &layout));
    const OperationOutcome done = screen.LoadAndLog(archivePath, tables);
    EXPECT_TRUE(done.IsDone());
    EXPECT_EQ(done.Failure, OperationOutcome::Kind::None);

    screen = FakeScreen{};
    // The flag is set while block 2 is being handled, so that block still counts and the tables
    // end with 2 of the 4.
    screen.onEvents = [](FakeScreen& s, int pass) { s.cancelled = pass == 2; };
    const OperationOutcome cancelled = screen.LoadAndLog(archivePath, tables);
    EXPECT_TRUE(cancelled.IsCancelled());
    EXPECT_EQ(tables.Count(), 2);

    screen = FakeScreen{};
    const OperationOutcome missing = screen.LoadAndLog(dir.File("no-such.cfs"), tables);
    EXPECT_TRUE(missing.IsFailed());
    EXPECT_EQ(missing.Failure, OperationOutcome::Kind::Archive);
    EXPECT_EQ(missing.Error, ENOENT) << "the outcome keeps the system's code";
    ASSERT_EQ(screen.log.size(), 1u);
    // The logged text is exactly the outcome's own sentence under the heading, so a caller using
    // the value says the same as the screen.
    EXPECT_EQ(screen.log[0], "--- Error --------------\r\n" + missing.Sentence());
}

// Out of memory during a load: a plain message that says so and how far the
// load got, not only that "the operation" could not finish.
TEST_F(LoadDirectoryTest, RunningOutOfMemorySaysSoWithTheBlocksRead) {
    ArchiveBuilder builder;
    for (int i = 1; i <= 6; ++i) {
        builder.Add("b" + std::to_string(i) + ".txt", "x");
    }
    ASSERT_TRUE(builder.WriteTo(archivePath, &layout));
    screen.onEvents = [](FakeScreen&, int pass) {
        // The throw comes in the events of the third block, after it was added, so the message
        // counts 3 blocks and not 2.
        if (pass == 3) {
            throw std::bad_alloc();
        }
    };
    const OperationOutcome outcome = screen.LoadAndLog(archivePath, tables);
    EXPECT_EQ(outcome.Failure, OperationOutcome::Kind::Memory);
    ExpectFailure("There is not enough memory for the directory of the archive \"" + archivePath +
                  "\": 3 of 6 blocks were read.");
}

TEST_F(LoadDirectoryTest, CancelAfterTheThirdBlockKeepsThreeRows) {
    ArchiveBuilder builder;
    for (int i = 1; i <= 6; ++i) {
        builder.Add("block" + std::to_string(i) + ".spr", std::string(i, 's'));
    }
    screen.onEvents = [](FakeScreen& s, int pass) {
        if (pass == 3) {
            s.cancelled = true;
            s.cancelled = true; // a second click in the same pass acts like one
        }
    };
    Load(builder);
    ASSERT_EQ(screen.rows.size(), 3u);
    EXPECT_EQ(screen.rows[2], (Row{3, "block3.spr", 3}));
    EXPECT_EQ(screen.log, (std::vector<std::string>{"--- Error --------------\r\nAction aborted "
                                                    "by user."}));
    EXPECT_FALSE(screen.progressVisible);
    // The tables hold the same three blocks as the rows, so what stays on the screen can still be
    // looked up.
    EXPECT_EQ(tables.Count(), 3);
}

TEST_F(LoadDirectoryTest, CancelDuringTheLastBlockStillCountsAsAborted) {
    // Pass 2 belongs to the last block. The flag must therefore be looked at after each block's
    // events, not only before going on to another block.
    screen.onEvents = [](FakeScreen& s, int pass) { s.cancelled = pass == 2; };
    Load(ArchiveBuilder().Add("a", "1").Add("b", "2"));
    EXPECT_EQ(screen.rows.size(), 2u);
    EXPECT_EQ(screen.log, (std::vector<std::string>{"--- Error --------------\r\nAction aborted "
                                                    "by user."}));
}

TEST_F(LoadDirectoryTest, SecondLoadReplacesTheTables) {
    Load(ArchiveBuilder().Add("a", "1").Add("b", "2").Add("c", "3"));
    const std::string second = dir.File("second.cfs");
    ASSERT_TRUE(ArchiveBuilder().Add("z.txt", "zz").WriteTo(second));
    screen = FakeScreen{};
    screen.LoadAndLog(second, tables);
    EXPECT_EQ(screen.rows, (std::vector<Row>{{1, "z.txt", 2}}));
    // The same tables object served both loads; adding to it instead of replacing would give 4.
    EXPECT_EQ(tables.Count(), 1);
    EXPECT_EQ(tables.ArchivePath, second);
}

// A file that ends inside the last directory entry, or inside the header of
// the last block, is read with zeros for the missing bytes.
TEST_F(LoadDirectoryTest, RecordsCutByTheEndOfTheFileReadAsZeros) {
    ArchiveBuilder builder;
    builder.Add("a.txt", "hello");
    ArchiveBuilder::Block last;
    last.name = "z";
    last.entryLength = 12; // L, field, O and the name's first byte and zero... cut short
    last.headerLength = 8;
    builder.Add(last);
    ArchiveBuilder::Layout where;
    std::string bytes = builder.Build(&where);
    // Move block 2's header to the very end, 12 bytes long, E within it.
    const int32_t headerAt = static_cast<int32_t>(bytes.size());
    // An entry's header offset lies 8 bytes in, behind the length and one other field. The new
    // header is appended below, so the old size of the file is its offset.
    WriteInt32LE(reinterpret_cast<unsigned char*>(bytes.data()) + where.entryOffsets[1] + 8,
                 headerAt);
    std::string header(12, '\0');
    // Length 8 plus its own four bytes makes 12, all that is left of the file. The data would
    // start at headerAt + 12, and the end field says the same, which gives size 0.
    header[0] = 8;
    WriteInt32LE(reinterpret_cast<unsigned char*>(header.data()) + 8, headerAt + 12);
    bytes += header;
    LoadBytes(bytes);
    EXPECT_EQ(screen.log, (std::vector<std::string>{"--- File info loaded ---\r\n2 blocks"}));
    ASSERT_EQ(screen.rows.size(), 2u);
    EXPECT_EQ(screen.rows[1].size, 0);
    EXPECT_EQ(tables.HeaderLength(2), 8);
    EXPECT_EQ(tables.DataEnd(2), headerAt + 12);
}

TEST_F(LoadDirectoryTest, EntryStartingBeyondTheEndFailsNamingTheBlock) {
    ArchiveBuilder builder;
    // The header promises three blocks but only two are added, so the walk has to look for a third
    // entry.
    builder.BlockCount(3).Add("a", "1").Add("b", "2");
    std::string bytes = builder.Build();
    // Entry 3 would start right behind entry 2, where block 1's header is:
    // give entry 2 a length that sends the walk past the end instead.
    WriteInt32LE(reinterpret_cast<unsigned char*>(bytes.data()) + 37 + 44, 100000);
    // Entry 2 lies at 37 + 44 = 81, so the next one is sought at 81 + 4 + 100000 = 100085. Block 2
    // itself is sound and is listed before the walk fails.
    LoadBytes(bytes);
    ExpectFailure("Block 3: The directory entry at offset 100085 starts outside the archive, "
                  "which is " +
                  std::to_string(bytes.size()) + " bytes long.");
    EXPECT_EQ(screen.rows.size(), 2u);
}

TEST_F(LoadDirectoryTest, BlockHeaderOutsideTheFileFailsNamingTheBlock) {
    ArchiveBuilder builder;
    builder.Add("a", "1").Add("b", "2");
    // 1 << 24 is the 16777216 of the message, far past the end of this small file. Entry 2 can be
    // read but its header cannot, so block 2 gets no row.
    builder.LastBlock().offsetOverride = 1 << 24;
    Load(builder);
    ExpectFailure("Block 2: The block header at offset 16777216 starts outside the archive");
    EXPECT_EQ(screen.rows.size(), 1u) << "rows read before the failure stay";
}

TEST_F(LoadDirectoryTest, EntryThatDoesNotMoveOnFailsTheLoad) {
    for (const int32_t length : {-4, -5, INT32_MIN}) {
        screen = FakeScreen{};
        ArchiveBuilder builder;
        // The high count is needed: the length of a last entry is not followed, and with a count
        // of 1 this block would be listed. Length -4 leads from 37 to 37 + 4 - 4, the same entry
        // again, and smaller values lead backwards.
        builder.BlockCount(1000);
        ArchiveBuilder::Block block;
        block.name = "loop";
        block.data = "x";
        block.lengthOverride = length;
        builder.Add(block);
        Load(builder);
        ExpectFailure("Block 1: The directory entry at offset 37 has length " +
                      std::to_string(length));
    }
}

// The last entry's length leads nowhere and is never used: any length that
// keeps the next position inside 32 bits lists the row.
TEST_F(LoadDirectoryTest, TheLastEntryListsWhateverItsLength) {
    for (const int32_t length : {-100, -4, 0, INT32_MIN}) {
        // With one block the last entry is also the first; with three it comes after entries whose
        // lengths were followed.
        for (const int blocks : {1, 3}) {
            screen = FakeScreen{};
            ArchiveBuilder builder;
            for (int i = 1; i < blocks; ++i) {
                builder.Add("b" + std::to_string(i), "x");
            }
            ArchiveBuilder::Block last;
            last.name = "last.txt";
            last.data = "end";
            last.lengthOverride = length;
            builder.Add(last);
            Load(builder);
            EXPECT_EQ(screen.log, (std::vector<std::string>{"--- File info loaded ---\r\n" +
                                                            std::to_string(blocks) + " blocks"}))
                << length;
            ASSERT_EQ(screen.rows.size(), static_cast<std::size_t>(blocks));
            EXPECT_EQ(screen.rows.back(), (Row{blocks, "last.txt", 3}));
        }
    }
}

// Only the records are read: the directory (ahead within it) and each block
// header's 64 bytes, never block data.
TEST_F(LoadDirectoryTest, ReadsTheRecordsAndNoBlockData) {
    constexpr int Blocks = 2000;
    ArchiveBuilder builder;
    for (int i = 0; i < Blocks; ++i) {
        ArchiveBuilder::Block block;
        block.name = "block" + std::to_string(i) + ".smk";
        block.generatedSize = 100000;
        builder.Add(block);
    }
    ASSERT_TRUE(builder.WriteTo(archivePath, &layout));
    // The first block header follows straight after the directory, which starts at offset 37.
    const int64_t directory = layout.headerOffsets[0] - 37;
    ASSERT_EQ(directory, 44 * Blocks);
    // This comes to 88000 + 128000 + 65536 = 281536 bytes, while the blocks' data is 200 million,
    // so reading even a small part of it breaks the limit.
    const int64_t allowed = directory + 64 * Blocks + 64 * 1024;

    // Two counts are taken: the archive class's own and the system's for the whole process. The
    // second also sees reads that do not pass through the class.
    const int64_t countedBefore = ArchiveFile::BytesReadByAll();
    const int64_t systemBefore = ReadCharacters();
    screen.LoadAndLog(archivePath, tables);
    const int64_t system = ReadCharacters() - systemBefore;
    const int64_t counted = ArchiveFile::BytesReadByAll() - countedBefore;

    EXPECT_EQ(screen.log, (std::vector<std::string>{"--- File info loaded ---\r\n2000 blocks"}));
    EXPECT_LE(counted, allowed) << "bytes taken from the archive";
    // The lower bound guards the count itself, since a counter standing still would pass the upper
    // one.
    EXPECT_GE(counted, 64 * Blocks) << "every block header is read";
    EXPECT_LE(system, allowed) << "bytes of all read calls";
}

TEST_F(LoadDirectoryTest, OverflowingOffsetsFailTheLoad) {
    ArchiveBuilder builder;
    ArchiveBuilder::Block block;
    block.name = "big";
    block.data = "x";
    // The next entry would be at 37 + 4 + 2147483647, which is above INT32_MAX. The position is
    // worked out even for the only block, so this fails where a negative last length is listed.
    block.lengthOverride = INT32_MAX;
    builder.Add(block);
    Load(builder);
    ExpectFailure("Block 1: The next directory entry");
    EXPECT_NE(screen.log[0].find("32-bit range"), std::string::npos);
}

TEST_F(LoadDirectoryTest, HugeBlockCountInASmallFileEndsAtOnce) {
    ArchiveBuilder builder;
    builder.BlockCount(INT32_MAX);
    for (int i = 0; i < 10; ++i) {
        builder.Add("b" + std::to_string(i), std::string(20, 'b'));
    }
    const auto started = std::chrono::steady_clock::now();
    // After the ten real entries the walk reads the bytes behind them as entries until one makes
    // no sense. Which block that is does not matter here, so only the start of the message is
    // checked.
    Load(builder);
    const auto elapsed = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(screen.log.size(), 1u);
    EXPECT_EQ(screen.log[0].rfind("--- Error --------------\r\nBlock ", 0), 0u) << screen.log[0];
    EXPECT_LE(tables.Count(), 1024);
    // The limit is 1 MiB. Memory has to follow the blocks really read, as room for INT32_MAX of
    // them would go far beyond it.
    EXPECT_LE(tables.HeldBytes(), 1u << 20) << "nothing sized from the block count";
    EXPECT_LT(elapsed, std::chrono::seconds(5));
}

} // namespace
} // namespace korvex::test
