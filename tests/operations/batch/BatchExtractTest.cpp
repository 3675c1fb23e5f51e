/*
 * Runs real batches over small archives written to a temporary folder and compares what lands on
 * disk, what was reported and what the summary says. A test loads a built archive first, because
 * the plan is made from the tables that loading fills; files meant to be in the way are put into
 * the output folder before the run, or during it from the fake's event hook. The fixture's plan,
 * tables and fake screen are shared by the helpers and read by the checks after the run.
 * Cancelling also comes from the event hook, whose pass number tells which piece or block the
 * batch has reached.
 */
#include "operations/batch/BatchExtract.h"
#include "format/BlockTables.h"
#include "operations/Percent.h"
#include "operations/ScreenProgress.h"
#include "operations/batch/BatchPlan.h"
#include "operations/load/LoadDirectory.h"

#include "ArchiveBuilder.h"
#include "FakeBatchScreen.h"
#include "FakeScreen.h"
#include "FileBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <tuple>

#include <algorithm>
#include <filesystem>
#include <set>

namespace korvex::test {
namespace {

namespace fs = std::filesystem;

// An archive written by the builder and loaded, an output folder inside a
// folder of its own (so that a name escaping it would show), and the fake.
class BatchExtractTest : public ::testing::Test {
protected:
    // The output folder has to exist before a plan is made, since MakeAll refuses a missing one.
    // The descriptor count taken here is the baseline for TearDown.
    void SetUp() override {
        fs::create_directory(folder);
        descriptorsBefore = OpenDescriptorCount();
    }
    // Runs after the test body's own objects are gone, so a higher count means a descriptor
    // outlived the run. This covers the skipped, cancelled and failed blocks as well as the
    // extracted ones.
    void TearDown() override {
        EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore) << "a file was left open";
    }

    // Fills layout, archive and tables, and may be called again in one test, as it writes to the
    // same path. A failed ASSERT here ends this helper alone, not the calling test. Exactly one
    // log entry is accepted, and it must begin with the heading of a successful load.
    void Load(const ArchiveBuilder& builder) {
        ASSERT_TRUE(builder.WriteTo(archivePath, &layout));
        // Read from disk before anything is loaded or extracted, so it can serve both as the
        // source of the expected block contents and as proof afterwards that the archive was not
        // written to.
        archive = ReadFile(archivePath).value();
        FakeScreen loadScreen;
        loadScreen.LoadAndLog(archivePath, tables);
        ASSERT_EQ(loadScreen.log.size(), 1u);
        ASSERT_EQ(loadScreen.log[0].rfind("--- File info loaded ---", 0), 0u) << loadScreen.log[0];
    }

    // writers 0: the batch's default.
    BatchSummary RunAll(OverwriteMode mode = OverwriteMode::Never, int32_t buffer = 2048,
                        int writers = 0) {
        std::string error;
        // An ASSERT cannot be used in a function that returns a value, so after a failed plan the
        // test is marked failed but the run still goes ahead.
        EXPECT_TRUE(BatchPlan::MakeAll(tables, folder, plan, error)) << error;
        // The fake goes in twice: as the progress of the batch, and by the optional pointer after
        // it, which the run on a ScreenProgress leaves out.
        return BatchExtract::Run(plan, tables, buffer, mode, screen, &screen, writers);
    }

    // Block numbers start at 1 and the layout's vectors at 0, hence the - 1. The end offset is
    // exclusive: a block from 100 to 111 has 11 bytes, and an empty block, with equal offsets,
    // gives an empty string.
    std::string BlockBytes(int block) const {
        const auto start = static_cast<std::size_t>(layout.dataStarts[block - 1]);
        const auto end = static_cast<std::size_t>(layout.dataEnds[block - 1]);
        return archive.substr(start, end - start);
    }

    // The marker keeps a file that was never written apart from an empty one, which reads as "".
    // Tests with empty blocks depend on that difference.
    std::string Out(const std::string& name) const {
        return ReadFile((fs::path(folder) / name).string()).value_or("<missing>");
    }

    // The names in the output folder, and nothing anywhere else in dir but
    // the archive and the folder.
    std::set<std::string> FolderNames() const {
        std::set<std::string> names;
        // Not recursive, and it lists entries of every kind, so a folder or a leftover temporary
        // file appears among the names too.
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.insert(entry.path().filename().string());
        }
        std::set<std::string> outside;
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            outside.insert(entry.path().filename().string());
        }
        // A block named "../x.spr" that climbed out of the output folder would add "x.spr" to this
        // set. EXPECT lets the function still return the names to its caller.
        EXPECT_EQ(outside, (std::set<std::string>{"game.cfs", "out"}));
        return names;
    }

    // Must stay the first member: archivePath and folder are initialized from it, and members are
    // initialized in the order they are declared.
    TempDir dir;
    std::string archivePath = dir.File("game.cfs");
    std::string folder = dir.File("out");
    std::string archive;
    ArchiveBuilder::Layout layout;
    BlockTables tables;
    BatchPlan plan;
    FakeBatchScreen screen;
    int descriptorsBefore = 0;
};

TEST_F(BatchExtractTest, HostileAndRepeatedNamesGiveSafeUniqueFilesWithTheBlocksBytes) {
    ArchiveBuilder builder;
    builder.Add("MUSIC.AUD", "first music")
        .Add("../x.spr", "climbs out")
        .Add("/abs.spr", "absolute")
        .Add("a\\b", "backslash")
        .Add("", "no name")
        .Add("MUSIC.AUD", "second music")
        .Add("..", "dots")
        .Add("caf\xe9.txt", "accent")
        .Add("music.aud", "lower case");
    Load(builder);
    const BatchSummary summary = RunAll();

    // In block order. Slashes and backslashes become underscores; an empty name and ".." give way
    // to the block number, here 5 and 7; the second MUSIC.AUD is numbered before its extension;
    // the byte E9 becomes the two UTF-8 bytes C3 A9. "music.aud" keeps its name because names are
    // compared with their case, which also needs a file system that does so.
    const std::vector<std::string> expected = {
        "MUSIC.AUD",     ".._x.spr", "_abs.spr",        "a_b",      "5",
        "MUSIC (2).AUD", "7",        "caf\xc3\xa9.txt", "music.aud"};
    ASSERT_EQ(plan.Items().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(plan.Items()[i].FileName, expected[i]);
        EXPECT_EQ(Out(expected[i]), BlockBytes(static_cast<int>(i) + 1)) << expected[i];
    }
    // Compared as a whole set, so that an extra file fails the test just as a missing one does.
    EXPECT_EQ(FolderNames(), std::set<std::string>(expected.begin(), expected.end()));
    // FolderNames looks inside the temporary folder, so a file written to the root by the absolute
    // name needs a check of its own.
    EXPECT_FALSE(fs::exists("/abs.spr"));
    EXPECT_EQ(summary.Planned, 9);
    EXPECT_EQ(summary.Extracted, 9);
    EXPECT_EQ(summary.Skipped + summary.Failed, 0);
    EXPECT_TRUE(summary.Succeeded());
    EXPECT_EQ(summary.Entry(folder, 2048), "--- Done ---------------\r\nBlocks extracted to " +
                                               folder + ": 9 of 9; skipped: 0; failed: 0.");
    EXPECT_EQ(ReadFile(archivePath).value(), archive) << "the archive is never changed";
}

// One writer's order of progress and outcomes; several writers report the
// same progress and the same outcomes, the outcomes a little later (see
// BatchWritersTest).
TEST_F(BatchExtractTest, ProgressIsOneRunOverTheBatchWeightedByBytes) {
    ArchiveBuilder builder;
    ArchiveBuilder::Block big;
    big.name = "big.smk";
    big.generatedSize = 3000;
    // The weights are 1000 + 0 + 3000 = 4000 bytes. With a buffer of 1000 that makes one piece,
    // none and three pieces.
    builder.Add("one.aud", std::string(1000, 'a')).Add("empty.txt", "").Add(big);
    Load(builder);
    // A single writer is asked for because the exact sequence of reports is compared below.
    RunAll(OverwriteMode::Never, 1000, 1);

    using R = FakeBatchScreen::Report;
    EXPECT_EQ(screen.begins, (std::vector<int64_t>{4000}));
    // The percentage is the bytes done out of 4000, so a piece of 1000 adds 25. The empty block is
    // reported too, but repeats 25 because it adds no bytes.
    EXPECT_EQ(screen.reports, (std::vector<R>{{1000, 4000, 0, 25, 1}, // block 1's piece
                                              {1000, 4000, 2, 25, 2}, // the empty block, no piece
                                              {2000, 4000, 2, 50, 3},
                                              {3000, 4000, 2, 75, 3},
                                              {4000, 4000, 2, 100, 3}}));
    EXPECT_EQ(screen.calls.front(), "Begin");
    EXPECT_EQ(screen.eventPasses, 5) << "one pass a piece, one for the empty block";
}

TEST_F(BatchExtractTest, OnAProgressWindowTheBatchIsOneShowingWithChangedPercentagesOnly) {
    ArchiveBuilder builder;
    for (int i = 0; i < 4; ++i) {
        builder.Add("b" + std::to_string(i) + ".aud", std::string(400, static_cast<char>('a' + i)));
    }
    Load(builder);
    FakeScreen window;
    window.cancelled = true; // left from an earlier operation
    // At 100 bytes a piece, each block of 400 takes four passes: 1 to 4 belong to block 1 and 5 to
    // 8 to block 2.
    window.onEvents = [](FakeScreen& s, int pass) {
        if (pass == 6) { // the second of the four pieces of block 2
            s.cancelled = true;
        }
    };
    std::string error;
    ASSERT_TRUE(BatchPlan::MakeAll(tables, folder, plan, error));
    window.ClearCancelled(); // as the window does before each operation
    BatchSummary summary;
    {
        // The inner scope destroys the progress object before the window is examined, so anything
        // its destructor does to the window has happened by then.
        ScreenProgress progress(window, CopyPercent, ScreenProgress::Bar::WhenChanged);
        summary = BatchExtract::Run(plan, tables, 100, OverwriteMode::Never, progress);
    }

    // The batch has 1600 bytes, so a piece is worth 6.25 percent. The six pieces give 6.25, 12.5,
    // 18.75, 25, 31.25 and 37.5, after the 0 at the start. The 38 belongs to the piece during
    // whose event pass the cancel came: its bar is still drawn.
    EXPECT_EQ(window.bars, (std::vector<int>{0, 6, 12, 19, 25, 31, 38}))
        << "12.5 and 37.5 go to the even neighbour; nothing after the cancel";
    // Showing and hiding once for the batch, not once for each block, keeps the bar from starting
    // over at every file.
    EXPECT_EQ(std::count(window.calls.begin(), window.calls.end(), "ShowProgress"), 1);
    EXPECT_EQ(std::count(window.calls.begin(), window.calls.end(), "HideProgress"), 1);
    EXPECT_TRUE(window.log.empty()) << "the entries of the blocks are not shown";
    EXPECT_TRUE(summary.Aborted);
    EXPECT_EQ(summary.Extracted, 1);
    EXPECT_FALSE(window.progressVisible);
    EXPECT_EQ(FolderNames(), (std::set<std::string>{"b0.aud"}))
        << "the cancelled block 2 leaves no file";
}

// With no bytes to copy, a percentage of bytes would divide by zero. The total is then the number
// of blocks, and each finished block counts as one: 1 of 2 is 50, 2 of 2 is 100.
TEST_F(BatchExtractTest, ABatchOfEmptyBlocksCountsByBlocks) {
    Load(ArchiveBuilder().Add("a", "").Add("b", ""));
    RunAll();
    EXPECT_EQ(screen.begins, (std::vector<int64_t>{2}));
    ASSERT_EQ(screen.reports.size(), 2u);
    EXPECT_EQ(screen.reports[0].percent, 50);
    EXPECT_EQ(screen.reports[1].percent, 100);
    EXPECT_EQ(Out("a"), "");
    EXPECT_EQ(Out("b"), "");
}

TEST_F(BatchExtractTest, CancelDuringAPieceStopsTheBatchAfterThatBlock) {
    ArchiveBuilder builder;
    builder.Add("one.aud", std::string(100, '1'))
        .Add("two.aud", std::string(500, '2'))
        .Add("three.aud", std::string(100, '3'));
    Load(builder);
    screen.onEvents = [](FakeBatchScreen& s, int pass) {
        if (pass == 3) { // the second of five pieces of block 2
            s.cancelled = true;
        }
    };
    const BatchSummary summary = RunAll(OverwriteMode::Never, 100);

    EXPECT_TRUE(summary.Aborted);
    EXPECT_EQ(summary.Extracted, 1);
    // The block being copied at the cancel is counted neither as extracted nor as skipped or
    // failed. It does get an outcome of its own, which is why two blocks are finished while the
    // summary says 1 of 3.
    EXPECT_EQ(summary.Failed, 0);
    EXPECT_EQ(screen.eventPasses, 3) << "no piece after the cancel";
    ASSERT_EQ(screen.finished.size(), 2u);
    EXPECT_EQ(screen.finished[1].outcome, BatchOutcome::Aborted);
    EXPECT_EQ(Out("one.aud"), std::string(100, '1'));
    EXPECT_EQ(Out("three.aud"), "<missing>") << "no block after the cancel is started";
    EXPECT_EQ(
        summary.Entry(folder, 100),
        "--- Error --------------\r\nExtraction was aborted by user.\r\nBlocks extracted to " +
            folder + ": 1 of 3; skipped: 0; failed: 0.");
}

// A skipped block has no pieces, so its single event pass is the one chance to notice a cancel
// there. The skip remains counted although the batch is aborted.
TEST_F(BatchExtractTest, CancelAtTheEventPassOfASkippedBlockStartsNoFurtherBlock) {
    Load(ArchiveBuilder().Add("kept.pal", "new").Add("next.pal", "next"));
    ASSERT_TRUE(WriteFile(dir.File("out/kept.pal"), "old"));
    screen.onEvents = [](FakeBatchScreen& s, int) { s.cancelled = true; };
    const BatchSummary summary = RunAll(OverwriteMode::Never);
    EXPECT_TRUE(summary.Aborted);
    EXPECT_EQ(summary.Skipped, 1);
    EXPECT_EQ(Out("next.pal"), "<missing>");
}

// With the archive opened once for the batch, a taken name is still found
// before the copy, small block or large: skipped without a byte copied (one
// event pass each, none for pieces), the old files keeping their bytes.
TEST_F(BatchExtractTest, TakenNamesAreSkippedWithoutAByteCopied) {
    ArchiveBuilder builder;
    builder.Add("small.pal", "new");
    ArchiveBuilder::Block large;
    large.name = "large.smk";
    // Large enough that copying before looking at the name would show clearly in the number of
    // passes.
    large.generatedSize = 1024 * 1024;
    builder.Add(large);
    builder.Add("fresh.pal", "fresh");
    Load(builder);
    ASSERT_TRUE(WriteFile(dir.File("out/small.pal"), "old small"));
    ASSERT_TRUE(WriteFile(dir.File("out/large.smk"), "old large"));
    int passes = 0;
    screen.onEvents = [&passes](FakeBatchScreen&, int) { ++passes; };
    const BatchSummary summary = RunAll(OverwriteMode::Never, 4096);

    EXPECT_EQ(summary.Skipped, 2);
    EXPECT_EQ(summary.Extracted, 1);
    EXPECT_EQ(FolderNames(), (std::set<std::string>{"small.pal", "large.smk", "fresh.pal"}));
    EXPECT_EQ(Out("small.pal"), "old small");
    EXPECT_EQ(Out("large.smk"), "old large");
    EXPECT_EQ(Out("fresh.pal"), "fresh");
    // One pass for each skipped block, one for the fresh block's piece; the
    // large block's 256 pieces would give one each.
    EXPECT_EQ(passes, 3);
    ASSERT_EQ(screen.finished.size(), 3u);
    EXPECT_EQ(screen.finished[1].description,
              "\"" + dir.File("out/large.smk") + "\" already exists.");
}

// One row of the table below: a mode and the state expected after it. writtenAs is indexed by
// block order and holds the planned name for a skipped block, since that is the name reported.
struct OverwriteCase {
    OverwriteMode mode;
    std::set<std::string> files;        // in the folder afterwards
    std::vector<std::string> writtenAs; // each block's file name
    std::string kept;                   // content of "a.aud" afterwards
    int extracted;
    int skipped;
};

// Joins the fixture to the table of modes. Each row gets a fixture, and so a temporary folder, of
// its own.
class BatchOverwrite : public BatchExtractTest,
                       public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(BatchOverwrite, ExistingFilesAreTreatedAsTheModeSays) {
    const OverwriteCase& c = GetParam();
    // Block 2's planned name is the first numbered form of block 1's, so a
    // rename of block 1 must pass over it.
    Load(ArchiveBuilder().Add("a.aud", "block one").Add("a (2).aud", "block two"));
    ASSERT_TRUE(WriteFile(dir.File("out/a.aud"), "old file"));
    // The plan has no items yet, so the count is 0 although a.aud is already on disk. After
    // MakeAll it is 1: block 2's name is planned but no such file exists.
    ASSERT_EQ(plan.CountExisting(), 0);
    std::string error;
    ASSERT_TRUE(BatchPlan::MakeAll(tables, folder, plan, error));
    EXPECT_EQ(plan.CountExisting(), 1);
    // Runs the plan counted above, where RunAll would make a new one.
    const BatchSummary summary = BatchExtract::Run(plan, tables, 2048, c.mode, screen, &screen);

    EXPECT_EQ(FolderNames(), c.files);
    ASSERT_EQ(screen.finished.size(), 2u);
    EXPECT_EQ(screen.finished[0].fileName, c.writtenAs[0]);
    EXPECT_EQ(screen.finished[1].fileName, c.writtenAs[1]);
    EXPECT_EQ(Out("a.aud"), c.kept);
    EXPECT_EQ(Out("a (2).aud"), "block two");
    EXPECT_EQ(summary.Extracted, c.extracted);
    EXPECT_EQ(summary.Skipped, c.skipped);
    EXPECT_TRUE(summary.Succeeded()) << "a skip is no failure";
    if (c.mode == OverwriteMode::Never) {
        EXPECT_EQ(screen.finished[0].outcome, BatchOutcome::Skipped);
        EXPECT_EQ(screen.finished[0].description,
                  "\"" + dir.File("out/a.aud") + "\" already exists.");
    }
    if (c.mode == OverwriteMode::Rename) {
        EXPECT_EQ(Out("a (3).aud"), "block one");
    }
}

// Block 2 is written under its own name in all three rows; the rows differ in block 1. Never
// leaves the old file and extracts 1, always replaces it and extracts 2, and rename adds a third
// file beside it.
INSTANTIATE_TEST_SUITE_P(Modes, BatchOverwrite,
                         ::testing::Values(OverwriteCase{OverwriteMode::Never,
                                                         {"a.aud", "a (2).aud"},
                                                         {"a.aud", "a (2).aud"},
                                                         "old file",
                                                         1,
                                                         1},
                                           OverwriteCase{OverwriteMode::Always,
                                                         {"a.aud", "a (2).aud"},
                                                         {"a.aud", "a (2).aud"},
                                                         "block one",
                                                         2,
                                                         0},
                                           OverwriteCase{OverwriteMode::Rename,
                                                         {"a.aud", "a (2).aud", "a (3).aud"},
                                                         {"a (3).aud", "a (2).aud"},
                                                         "old file",
                                                         2,
                                                         0}));

// Another program puts a file under the block's name while the block is
// copied (the first of its pieces is in): with never it is kept and the block
// skipped, with rename the block takes the next free name; with always the
// block replaces it. The test and the taking of the name are one step.
TEST_F(BatchExtractTest, AFileAppearingWhileTheBlockIsCopiedIsTreatedAsTheModeSays) {
    for (const auto& [mode, kept, skipped, writtenAs] :
         std::vector<std::tuple<OverwriteMode, std::string, int, std::string>>{
             {OverwriteMode::Never, "the other program's", 1, "a.aud"},
             {OverwriteMode::Rename, "the other program's", 0, "a (2).aud"},
             {OverwriteMode::Always, std::string(3000, 'a'), 0, "a.aud"}}) {
        // SetUp runs once for the test, not once for each mode, so the folder must be emptied
        // here, or the files of the previous mode would already occupy the names.
        fs::remove_all(folder);
        fs::create_directory(folder);
        // Drops the outcomes of the previous mode, as exactly one is expected below. It also
        // clears the event hook, so the hook has to be set after this line.
        screen = FakeBatchScreen{};
        Load(ArchiveBuilder().Add("a.aud", std::string(3000, 'a')));
        screen.onEvents = [this](FakeBatchScreen&, int pass) {
            // The block's 3000 bytes come in three pieces. The file appears after the first, when
            // the name was already found free at the start, so a check made just before copying is
            // not enough to pass.
            if (pass == 1) {
                ASSERT_TRUE(WriteFile(dir.File("out/a.aud"), "the other program's"));
            }
        };
        const BatchSummary summary = RunAll(mode, 1000);
        EXPECT_EQ(Out("a.aud"), kept) << static_cast<int>(mode);
        EXPECT_EQ(summary.Skipped, skipped) << static_cast<int>(mode);
        EXPECT_EQ(summary.Failed, 0) << static_cast<int>(mode);
        ASSERT_EQ(screen.finished.size(), 1u);
        EXPECT_EQ(screen.finished[0].fileName, writtenAs) << static_cast<int>(mode);
        if (mode == OverwriteMode::Rename) {
            EXPECT_EQ(Out("a (2).aud"), std::string(3000, 'a'));
        }
    }
}

// With never, anything at the name counts as there: a folder, a FIFO, a link
// to nothing is skipped, not failed, and left alone.
TEST_F(BatchExtractTest, NeverSkipsWhateverStandsAtTheName) {
    Load(ArchiveBuilder().Add("dir.aud", "1").Add("fifo.aud", "2").Add("link.aud", "3"));
    fs::create_directory(dir.File("out/dir.aud"));
    // Opening a FIFO for writing normally blocks until something reads from it, so a batch that
    // opened this name would hang instead of failing.
    ASSERT_EQ(::mkfifo(dir.File("out/fifo.aud").c_str(), 0600), 0);
    // A check that follows links sees nothing at this name, because the target does not exist. The
    // link itself has to count as present. Writing through it would create the target, which the
    // last check rules out.
    fs::create_symlink(dir.File("nowhere"), dir.File("out/link.aud"));
    const BatchSummary summary = RunAll(OverwriteMode::Never);
    EXPECT_EQ(summary.Skipped, 3);
    EXPECT_EQ(summary.Failed, 0);
    EXPECT_FALSE(fs::exists(dir.File("nowhere")));
}

TEST_F(BatchExtractTest, FailedBlocksAreCountedWithTheirDescriptionsAndTheOthersExtracted) {
    ArchiveBuilder builder;
    builder.Add("good1.spr", "g1");
    // good1 is block 1, the damaged ones are blocks 2 to 8 and good2 is block 9, so bad0 is block
    // 2 and bad4 is block 6.
    for (int i = 0; i < 7; ++i) {
        ArchiveBuilder::Block bad;
        bad.name = "bad" + std::to_string(i) + ".spr";
        bad.data = "xx";
        bad.endOverride = 100000000; // data past the end of the archive
        builder.Add(bad);
    }
    builder.Add("good2.spr", "g2");
    Load(builder);
    // Even the mode that replaces files cannot put one in place of a folder. This is the eighth
    // failure, after the seven damaged blocks.
    fs::create_directory(dir.File("out/good2.spr")); // a folder where a file should go
    const BatchSummary summary = RunAll(OverwriteMode::Always, 512);

    EXPECT_EQ(summary.Extracted, 1);
    EXPECT_EQ(summary.Failed, 8);
    EXPECT_FALSE(summary.Succeeded());
    ASSERT_EQ(summary.Failures.size(), BatchSummary::KeptFailures);
    EXPECT_EQ(summary.Failures[0].BlockNumber, 2);
    EXPECT_EQ(summary.Failures[0].FileName, "bad0.spr");
    EXPECT_EQ(summary.Failures[0].Description.rfind("Its data from offset ", 0), 0u)
        << summary.Failures[0].Description;
    // The buffer size is the same for the whole batch, so the entry gives it once at its end and
    // the separate descriptions leave it out.
    EXPECT_EQ(summary.Failures[0].Description.find("Buffer:"), std::string::npos);
    EXPECT_EQ(Out("good1.spr"), "g1");
    EXPECT_EQ(Out("bad0.spr"), "<missing>") << "a damaged block creates no file";
    // Every block is reported to the screen, the failed ones included, whereas the summary keeps
    // the details of a limited number of failures.
    ASSERT_EQ(screen.finished.size(), 9u);
    EXPECT_EQ(screen.finished[8].outcome, BatchOutcome::Failed);
    EXPECT_NE(screen.finished[8].description.find("good2.spr"), std::string::npos)
        << screen.finished[8].description;

    const std::string entry = summary.Entry(folder, 512);
    EXPECT_EQ(entry.rfind("--- Error --------------\r\nBlocks extracted to " + folder +
                              ": 1 of 9; skipped: 0; failed: 8.\r\nBlock 2 (bad0.spr): Its data ",
                          0),
              0u)
        << entry;
    // Five failures are spelled out, bad0 to bad4. The others are given as a number: 8 - 5 = 3.
    EXPECT_NE(entry.find("\r\nBlock 6 (bad4.spr): Its data "), std::string::npos) << entry;
    EXPECT_EQ(entry.find("bad5.spr"), std::string::npos) << entry;
    const std::string tail = "\r\n... and 3 more failed blocks.\r\nBuffer: 512";
    EXPECT_EQ(entry.substr(entry.size() - tail.size()), tail) << entry;
}

TEST_F(BatchExtractTest, PlanTakesEachBlockOnceInBlockOrderAndNeedsAnExistingFolder) {
    Load(ArchiveBuilder().Add("a", "1").Add("b", "2").Add("c", "3"));
    std::string error;
    // The request is out of order, has 3 twice and names a block that does not exist. The plan
    // becomes 1, 3, 9: an unknown number is no error while planning and fails when its turn comes
    // in the run, without stopping the other blocks.
    ASSERT_TRUE(BatchPlan::Make(tables, {3, 1, 3, 9}, folder, plan, error)) << error;
    ASSERT_EQ(plan.Items().size(), 3u);
    EXPECT_EQ(plan.Items()[0].BlockNumber, 1);
    EXPECT_EQ(plan.Items()[1].BlockNumber, 3);
    EXPECT_EQ(plan.Items()[2].FileName, "9") << "a block not in the tables has no name";
    const BatchSummary summary =
        BatchExtract::Run(plan, tables, 2048, OverwriteMode::Never, screen, &screen);
    EXPECT_EQ(summary.Extracted, 2);
    ASSERT_EQ(summary.Failures.size(), 1u);
    EXPECT_EQ(summary.Failures[0].Description, "There is no block 9 in the loaded directory.");
    EXPECT_EQ(FolderNames(), (std::set<std::string>{"a", "c"}));

    EXPECT_FALSE(BatchPlan::MakeAll(tables, dir.File("missing"), plan, error));
    EXPECT_EQ(error, "The folder \"" + dir.File("missing") + "\" does not exist.");
}

} // namespace
} // namespace korvex::test
