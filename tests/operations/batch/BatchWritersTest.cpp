// A batch written by several writers against the same batch written by one:
// on a table of batches (repeated names, failures in the middle, cancels at
// a piece, at a skipped block and at an empty one, every overwrite mode) both
// must leave the same files, report the same progress and outcomes in block
// order and sum up the same; and both are held to what the archive's bytes
// say, worked out by DirectoryModel.

#include "format/BlockTables.h"
#include "operations/batch/BatchExtract.h"
#include "operations/batch/BatchPlan.h"

#include "ArchiveBuilder.h"
#include "DirectoryModel.h"
#include "FakeBatchScreen.h"
#include "FakeScreen.h"
#include "FileBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <tuple>
#include <utility>
#include <vector>

namespace korvex::test {
namespace {

namespace fs = std::filesystem;

struct WritersCase {
    const char* name;
    std::function<void(ArchiveBuilder&)> blocks;
    OverwriteMode mode;
    // Files in the output folder before the batch: name, bytes (a name
    // ending in '/' is a folder).
    std::vector<std::pair<std::string, std::string>> existing;
    int cancelAt; // the event pass that presses Cancel, from 1; 0: none
    int32_t buffer;
};

void PrintTo(const WritersCase& batch, std::ostream* out) {
    *out << batch.name;
}

void Many(ArchiveBuilder& builder, int count, int size) {
    for (int i = 0; i < count; ++i) {
        builder.Add(
            "f" + std::to_string(i) + ".dat",
            std::string(static_cast<std::size_t>(size + i % 7), static_cast<char>('a' + i % 26)));
    }
}

ArchiveBuilder::Block Damaged(const std::string& name) {
    ArchiveBuilder::Block bad;
    bad.name = name;
    bad.data = "xx";
    bad.endOverride = 100000000; // data past the end of the archive
    return bad;
}

const WritersCase cases[] = {
    {"RepeatedNames",
     [](ArchiveBuilder& b) {
         for (int i = 0; i < 24; ++i) {
             b.Add(i % 3 == 0 ? "MUSIC.AUD" : "MUSIC (2).AUD", "music " + std::to_string(i));
             b.Add("", "nameless " + std::to_string(i));
         }
     },
     OverwriteMode::Never,
     {},
     0,
     2048},
    {"FailuresInTheMiddle",
     [](ArchiveBuilder& b) {
         Many(b, 10, 300);
         b.Add(Damaged("bad1.spr"));
         Many(b, 10, 500);
         b.Add(Damaged("bad2.spr")).Add("folder.spr", "goes nowhere");
         Many(b, 10, 40);
     },
     OverwriteMode::Always,
     {{"folder.spr/", ""}, {"f3.dat", "old"}},
     0,
     128},
    {"CancelAtASmallBlocksPiece",
     [](ArchiveBuilder& b) { Many(b, 60, 200); },
     OverwriteMode::Never,
     {},
     23,
     2048},
    {"CancelInsideABlockOfManyPieces",
     [](ArchiveBuilder& b) {
         Many(b, 6, 50);
         b.Add("big.smk", std::string(5000, 'B'));
         Many(b, 20, 50);
     },
     OverwriteMode::Never,
     {},
     10,
     500},
    {"CancelAtASkippedBlocksStep",
     [](ArchiveBuilder& b) { Many(b, 40, 100); },
     OverwriteMode::Never,
     {{"f5.dat", "kept"}, {"f6.dat", "kept too"}},
     7,
     2048},
    {"CancelAtAnEmptyBlocksStep",
     [](ArchiveBuilder& b) {
         Many(b, 8, 100);
         b.Add("empty.txt", "");
         Many(b, 30, 100);
     },
     OverwriteMode::Never,
     {},
     9,
     2048},
    {"RenameAroundTakenNames",
     [](ArchiveBuilder& b) {
         for (int i = 0; i < 20; ++i) {
             b.Add(i % 2 == 0 ? "MUSIC.AUD" : "t" + std::to_string(i % 5), "r" + std::to_string(i));
         }
     },
     OverwriteMode::Rename,
     {{"MUSIC.AUD", "old"}, {"MUSIC (3).AUD", "old 3"}, {"t1", "old t1"}},
     0,
     2048},
    {"AlwaysReplacesAndCancels",
     [](ArchiveBuilder& b) { Many(b, 50, 700); },
     OverwriteMode::Always,
     {{"f1.dat", "old 1"}, {"f30.dat", "old 30"}},
     31,
     256},
    {"MoreBlocksThanTheWritersKeepTrackOf",
     [](ArchiveBuilder& b) {
         for (int i = 0; i < 20000; ++i) {
             b.Add(i % 1000 == 7 ? "same" : "m" + std::to_string(i), std::string(1 + i % 5, 'm'));
         }
     },
     OverwriteMode::Rename,
     {{"same", "old"}, {"m19000", "old"}},
     18500,
     2048},
    {"EmptyBlocksOnly",
     [](ArchiveBuilder& b) {
         for (int i = 0; i < 30; ++i) {
             b.Add("e" + std::to_string(i), "");
         }
     },
     OverwriteMode::Never,
     {{"e4", "there"}},
     0,
     2048},
};

// What a batch left and said, for comparing two runs.
struct Record {
    BatchSummary summary;
    std::vector<FakeBatchScreen::Finished> finished;
    // Each progress report: done, total, percent, the block started last.
    std::vector<std::tuple<int64_t, int64_t, int, int32_t>> reports;
    std::vector<std::string> names;            // the plan's file names after the batch
    std::map<std::string, std::string> folder; // every entry of the output folder
    std::size_t mostThreads = 0;               // the process's threads at any event pass
};

std::size_t ThreadCount() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

class BatchWritersTest : public ::testing::TestWithParam<WritersCase> {
protected:
    void SetUp() override {
        ArchiveBuilder builder;
        GetParam().blocks(builder);
        ASSERT_TRUE(builder.WriteTo(archivePath));
        archive = ReadFile(archivePath).value();
        FakeScreen loadScreen;
        loadScreen.LoadAndLog(archivePath, tables);
        ASSERT_EQ(loadScreen.log.size(), 1u);
    }

    // A fresh output folder holding the case's files.
    void Prepare() const {
        fs::remove_all(folder);
        fs::create_directory(folder);
        for (const auto& [name, bytes] : GetParam().existing) {
            if (name.back() == '/') {
                fs::create_directory(folder + "/" + name);
            } else {
                ASSERT_TRUE(WriteFile(folder + "/" + name, bytes));
            }
        }
    }

    Record Extract(int writers) {
        Prepare();
        BatchPlan plan;
        std::string error;
        EXPECT_TRUE(BatchPlan::MakeAll(tables, folder, plan, error)) << error;
        FakeBatchScreen screen;
        Record run;
        const int cancelAt = GetParam().cancelAt;
        screen.onEvents = [&run, cancelAt](FakeBatchScreen& s, int pass) {
            run.mostThreads = std::max(run.mostThreads, ThreadCount());
            if (pass == cancelAt) {
                s.cancelled = true;
            }
        };
        run.summary = BatchExtract::Run(plan, tables, GetParam().buffer, GetParam().mode, screen,
                                        &screen, writers);
        run.finished = screen.finished;
        for (const FakeBatchScreen::Report& report : screen.reports) {
            run.reports.emplace_back(report.done, report.total, report.percent,
                                     report.currentBlock);
        }
        for (const BatchItem& item : plan.Items()) {
            run.names.push_back(item.FileName);
        }
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            run.folder[name] =
                entry.is_directory() ? "<folder>" : ReadFile(entry.path().string()).value_or("?");
        }
        return run;
    }

    // The batch's outcomes against the archive's bytes and the files before:
    // an extracted block's file holds exactly its bytes, any other block
    // leaves what stood at its name as it was, and nothing else is there.
    void CheckAgainstModel(const Record& run) const {
        const DirectoryModel model = DirectoryModel::Of(archive);
        std::map<std::string, std::string> expected;
        for (const auto& [name, bytes] : GetParam().existing) {
            expected[name.back() == '/' ? name.substr(0, name.size() - 1) : name] =
                name.back() == '/' ? "<folder>" : bytes;
        }
        int extracted = 0;
        for (const FakeBatchScreen::Finished& block : run.finished) {
            if (block.outcome != BatchOutcome::Extracted) {
                continue;
            }
            ++extracted;
            const auto& listed = model.Blocks().at(static_cast<std::size_t>(block.blockNumber - 1));
            expected[block.fileName] = listed.size > 0
                                           ? archive.substr(static_cast<std::size_t>(listed.start),
                                                            static_cast<std::size_t>(listed.size))
                                           : std::string();
        }
        EXPECT_EQ(run.folder, expected);
        EXPECT_EQ(run.summary.Extracted, extracted);
    }

    TempDir dir;
    std::string archivePath = dir.File("game.cfs");
    std::string folder = dir.File("out");
    std::string archive;
    BlockTables tables;
};

TEST_P(BatchWritersTest, SeveralWritersLeaveAndReportWhatOneWriterDoes) {
    const std::size_t threadsBefore = ThreadCount();
    const Record one = Extract(1);
    CheckAgainstModel(one);
    EXPECT_EQ(one.mostThreads, threadsBefore) << "one writer is the calling thread";
    EXPECT_EQ(one.summary.Aborted, GetParam().cancelAt != 0);

    // Again and again: the writers' timing differs from run to run.
    for (int round = 0; round < 3; ++round) {
        const Record several = Extract(4);
        SCOPED_TRACE("round " + std::to_string(round));
        CheckAgainstModel(several);
        // The calling thread writes too: a small batch may be done before
        // the other writers find a block, but not thousands of blocks.
        if (several.summary.Planned >= 1000) {
            EXPECT_GT(several.mostThreads, threadsBefore) << "the batch had writers of its own";
        }
        EXPECT_EQ(several.folder, one.folder);
        EXPECT_EQ(several.names, one.names);
        EXPECT_EQ(several.reports, one.reports);
        ASSERT_EQ(several.finished.size(), one.finished.size());
        for (std::size_t i = 0; i < one.finished.size(); ++i) {
            EXPECT_EQ(several.finished[i].blockNumber, one.finished[i].blockNumber) << i;
            EXPECT_EQ(several.finished[i].fileName, one.finished[i].fileName) << i;
            EXPECT_EQ(several.finished[i].outcome, one.finished[i].outcome) << i;
            EXPECT_EQ(several.finished[i].description, one.finished[i].description) << i;
        }
        EXPECT_EQ(several.summary.Planned, one.summary.Planned);
        EXPECT_EQ(several.summary.Extracted, one.summary.Extracted);
        EXPECT_EQ(several.summary.Skipped, one.summary.Skipped);
        EXPECT_EQ(several.summary.Failed, one.summary.Failed);
        EXPECT_EQ(several.summary.Aborted, one.summary.Aborted);
        EXPECT_EQ(several.summary.BytesWritten, one.summary.BytesWritten);
        EXPECT_EQ(several.summary.Failures, one.summary.Failures);
    }
    EXPECT_EQ(ReadFile(archivePath).value(), archive) << "the archive is never changed";
}

INSTANTIATE_TEST_SUITE_P(Batches, BatchWritersTest, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace korvex::test
