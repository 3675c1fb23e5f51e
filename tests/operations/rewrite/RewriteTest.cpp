/*
 * These tests build small block archives, put new data in some of their blocks through RewritePlan
 * and RewriteRun, and compare the file that results byte for byte with what the builder makes of
 * the changed description. The plan comes either from the loaded tables with a list of
 * replacements, or from a manifest with the contents of the blocks. Further tests provoke
 * refusals, stops and changed files and expect the target folder to stay empty or as it was. The
 * last ones run FileCompare alone on files made for it. The switches for unnamed temporary files
 * and for the kernel's copy are static and outlive a test, so tests that change them set them back
 * to true at their end.
 */
#include "operations/load/QuietLoad.h"
#include "operations/rewrite/ArchiveManifest.h"
#include "operations/rewrite/PieceSource.h"
#include "operations/rewrite/PieceWriter.h"
#include "operations/rewrite/RewriteCheck.h"
#include "operations/rewrite/RewritePlan.h"
#include "operations/rewrite/RewriteRun.h"

#include "io/FileCompare.h"
#include "io/PosixFile.h"
#include "io/output/SafeOutputFile.h"

#include "ArchiveBuilder.h"
#include "FileBytes.h"
#include "RandomArchive.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace korvex::test {
namespace {

namespace fs = std::filesystem;

// Stops at a given step, or never.
class StopAt : public Progress {
public:
    // With the default of -1 the comparison in Advance never fails, because the count of steps
    // starts at 1 and goes up.
    explicit StopAt(int step = -1) : step_(step) {}
    // False comes back on exactly one call: StopAt(3) lets calls 1 and 2 go on and stops the
    // third. The expectation also holds each run that uses this class to a rule of Progress, that
    // the work done never exceeds the total.
    bool Advance(int64_t done, int64_t total) override {
        EXPECT_LE(done, total);
        return ++steps_ != step_;
    }

private:
    int step_;
    int steps_ = 0;
};

// A directory is listed in no fixed order, so a set makes two listings comparable with ==. Names
// that start with a dot are listed too, which lets a leftover temporary file show up. Subfolders
// are named but not entered.
std::set<std::string> Listing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// One replace run through the core, the way korvex-cli runs it.
class Rewrite {
public:
    explicit Rewrite(const TempDir& folder) : folder_(folder) {}

    // data by block number; each goes into a file of its own first.
    OperationOutcome Replace(const std::string& archive,
                             const std::vector<std::pair<int32_t, std::string>>& data,
                             const std::string& target, std::string& planError,
                             Progress* progress = nullptr, bool overwrite = false) {
        BlockTables tables;
        FileError error;
        EXPECT_TRUE(QuietLoad(archive, tables).IsDone());
        PosixFile source;
        EXPECT_TRUE(source.OpenForReading(archive, error)) << error.Text;
        // Each file sits behind a unique_ptr, so its address stays the same while the vector grows
        // and the pieces made from earlier files still refer to the right object. The vector has
        // to live until Run has read them.
        std::vector<std::unique_ptr<PosixFile>> files;
        std::vector<RewritePlan::Replacement> replacements;
        // Run is told the archive and every replacement file as its sources. It refuses a target
        // that is one of its sources, whichever name it goes by.
        std::vector<std::string> sources = {archive};
        for (const auto& [block, bytes] : data) {
            // The name depends on the block number alone, so a second call for the same block
            // writes the same file again. It stays in the folder afterwards, and tests that
            // compare listings have to remove it.
            const std::string path = folder_.File("new-" + std::to_string(block) + ".bin");
            EXPECT_TRUE(WriteFile(path, bytes));
            files.push_back(std::make_unique<PosixFile>());
            EXPECT_TRUE(files.back()->OpenForReading(path, error)) << error.Text;
            replacements.push_back(
                {block, ArchivePiece::FromFile(*files.back(), 0, files.back()->Size())});
            sources.push_back(path);
        }
        RewritePlan plan;
        // The old archive goes in as a list of one piece that covers the whole file, from which
        // the blocks that stay are taken.
        if (!RewritePlan::Make(RewritePlan::PlacesOf(tables),
                               {ArchivePiece::FromFile(source, 0, source.Size())}, replacements,
                               plan, planError)) {
            return OperationOutcome::Failed(OperationOutcome::Kind::Other, planError);
        }
        // The names as they were loaded, in block order, go to Run as the names the new archive is
        // expected to have when it is read back.
        std::vector<std::string> names;
        for (const BlockPlace& place : plan.Old()) {
            names.push_back(place.Name);
        }
        // Used when the caller gives no progress. It is a local object because Run takes a
        // reference, and it lives until Run returns.
        StopAt never;
        return RewriteRun::Run(plan, names, target, overwrite, sources,
                               progress != nullptr ? *progress : never);
    }

private:
    const TempDir& folder_;
};

// The parameter is the seed for the random archive and for the choice of blocks, so a failing case
// can be repeated from its number. Sources and inputs lie in one folder and the target in another,
// so that a listing of the second shows nothing but what the rewrite left.
class RewriteTest : public ::testing::TestWithParam<uint32_t> {
protected:
    // Every other seed writes through a named temporary file.
    void SetUp() override { SafeOutputFile::AllowUnnamed(GetParam() % 2 == 0); }
    // The switch is static and would otherwise stay off for the tests that run after an odd seed.
    void TearDown() override { SafeOutputFile::AllowUnnamed(true); }

    // A failed ASSERT in here ends this method but not the test that called it. The bytes are kept
    // so that a test can later compare the archive with them.
    void Write(const RandomArchive& description) {
        bytes = description.Bytes();
        ASSERT_TRUE(WriteFile(archive, bytes));
    }

    // The order of these members matters: they are initialized from top to bottom, and the paths
    // and the rewrite below are made from the two folders.
    TempDir folder;
    TempDir output;
    std::string archive = folder.File("source.cfs");
    std::string target = output.File("new.cfs");
    std::string bytes;
    Rewrite rewrite{folder};
};

// What is expected is not worked out from the plan: the same description is changed in memory and
// built anew, so every offset, size and directory entry is compared with a second way to make the
// archive. There are 6 to 10 blocks, so the first and the last are two different ones.
TEST_P(RewriteTest, ReplacedBlocksGiveTheArchiveTheBuilderMakesOfTheChangedDescription) {
    std::mt19937 random(GetParam());
    RandomArchive description = RandomArchive::Make(GetParam(), 6 + GetParam() % 5);
    Write(description);
    const auto count = static_cast<int32_t>(description.blocks.size());

    // One block, then two at once, with bytes of other sizes: shorter,
    // empty, longer by more than a page.
    const std::vector<std::vector<int32_t>> choices = {{static_cast<int32_t>(random() % count) + 1},
                                                       {1, count}};
    for (const auto& blocks : choices) {
        // Each choice starts from the untouched description, because the archive on disk is never
        // changed between the two rounds.
        RandomArchive changed = description;
        std::vector<std::pair<int32_t, std::string>> data;
        for (const int32_t block : blocks) {
            const std::size_t sizes[] = {0, 17, 5000};
            std::string newData = RandomArchive::RandomBytes(random, sizes[random() % 3]);
            // A new size equal to the old one would move nothing, so one more byte makes sure that
            // the size changes. A block that held 17 bytes and drew 17 gets 18.
            if (newData.size() == changed.blocks[block - 1].data.size()) {
                newData += "x";
            }
            changed.blocks[block - 1].data = newData;
            // A block without data can still ask the builder for generated bytes by its
            // generatedSize. That has to go to 0 as well, or the expected block would not be
            // empty.
            if (newData.empty()) {
                changed.blocks[block - 1].generatedSize = 0;
            }
            data.emplace_back(block, newData);
        }
        std::string planError;
        // Replace is called without overwrite, so the file of the first round would make the
        // second one fail as already existing. Removing a file that is not there is no error.
        fs::remove(target);
        const auto outcome = rewrite.Replace(archive, data, target, planError);
        ASSERT_EQ(outcome.State, OperationOutcome::Status::Done) << outcome.Description;
        EXPECT_EQ(ReadFile(target).value(), changed.Bytes()) << "blocks " << blocks.front();
        EXPECT_EQ(ReadFile(archive).value(), bytes) << "the source is only read";
        // The listing would also show a temporary file left beside the target, which matters for
        // the odd seeds, where it has a name.
        EXPECT_EQ(Listing(output.Path()), std::set<std::string>{"new.cfs"});
    }
}

// With no change of size nothing has to move, and the result must equal the source in every byte,
// including whatever the random archive holds between its blocks.
TEST_P(RewriteTest, ABlockReplacedWithItsOwnBytesGivesTheSameArchive) {
    const RandomArchive description = RandomArchive::Make(GetParam());
    Write(description);
    // The remainder runs from 0 to size - 1, and block numbers start at 1. With 5 blocks, seed 7
    // would choose block 3.
    const auto block = static_cast<int32_t>(GetParam() % description.blocks.size()) + 1;
    std::string planError;
    const auto outcome =
        rewrite.Replace(archive, {{block, description.blocks[block - 1].data}}, target, planError);
    ASSERT_EQ(outcome.State, OperationOutcome::Status::Done) << outcome.Description;
    EXPECT_EQ(ReadFile(target).value(), bytes);
}

// An empty block has no bytes that could be exchanged, only a place where they would start. The 10
// new bytes must go in there, and block 3 has to move on by 10, as in the archive built from the
// changed list.
TEST(RewriteEmpty, AnEmptyBlockGetsDataWhereItStartsAndTheBlocksAfterItMove) {
    TempDir folder;
    ArchiveBuilder builder;
    builder.Add("a.txt", "first").Add("empty.txt", "").Add("c.txt", "third");
    const std::string archive = folder.File("source.cfs");
    ASSERT_TRUE(builder.WriteTo(archive));
    ArchiveBuilder changed;
    changed.Add("a.txt", "first").Add("empty.txt", "now filled").Add("c.txt", "third");
    Rewrite rewrite(folder);
    std::string planError;
    const auto outcome =
        rewrite.Replace(archive, {{2, "now filled"}}, folder.File("new.cfs"), planError);
    ASSERT_EQ(outcome.State, OperationOutcome::Status::Done) << outcome.Description;
    EXPECT_EQ(ReadFile(folder.File("new.cfs")).value(), changed.Build());
}

// Describe, the blocks' files as extract writes them, Plan.
OperationOutcome Pack(const std::string& archive, const TempDir& folder,
                      const std::vector<std::string>& data, const std::string& target) {
    BlockTables tables;
    std::string error;
    FileError failure;
    EXPECT_TRUE(QuietLoad(archive, tables).IsDone());
    PosixFile source;
    EXPECT_TRUE(source.OpenForReading(archive, failure));
    ArchiveManifest manifest;
    if (!ArchiveManifest::Describe(tables, source, manifest, error)) {
        return OperationOutcome::Failed(OperationOutcome::Kind::Other, error);
    }
    std::vector<std::unique_ptr<PosixFile>> files;
    // Plain pointers to the files above, in block order. The vector of owners must stay alive
    // until Run is done with them.
    std::vector<PosixFile*> opened;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const std::string path = folder.File("block-" + std::to_string(i + 1));
        EXPECT_TRUE(WriteFile(path, data[i]));
        files.push_back(std::make_unique<PosixFile>());
        EXPECT_TRUE(files.back()->OpenForReading(path, failure));
        opened.push_back(files.back().get());
    }
    RewritePlan plan;
    std::vector<std::string> names;
    if (!manifest.Plan(opened, plan, names, error)) {
        return OperationOutcome::Failed(OperationOutcome::Kind::Other, error);
    }
    StopAt never;
    return RewriteRun::Run(plan, names, target, false, {archive}, never);
}

// The first pack checks that the manifest keeps all that the blocks' files do not hold, since the
// result has to equal the source byte for byte. The second changes one file and is compared with
// the builder's archive of the same change.
TEST_P(RewriteTest, AManifestPacksTheSameArchiveAndAChangedFileTheBuildersArchive) {
    RandomArchive description = RandomArchive::Make(GetParam());
    Write(description);
    std::vector<std::string> data;
    for (const auto& block : description.blocks) {
        data.push_back(block.data);
    }
    auto outcome = Pack(archive, folder, data, target);
    ASSERT_EQ(outcome.State, OperationOutcome::Status::Done) << outcome.Description;
    EXPECT_EQ(ReadFile(target).value(), bytes);

    const std::size_t changed = GetParam() % data.size();
    data[changed] = "a new text, of another size " + std::to_string(GetParam());
    description.blocks[changed].data = data[changed];
    // Pack does not overwrite, so the first result has to go before the second run.
    fs::remove(target);
    outcome = Pack(archive, folder, data, target);
    ASSERT_EQ(outcome.State, OperationOutcome::Status::Done) << outcome.Description;
    EXPECT_EQ(ReadFile(target).value(), description.Bytes());
}

// The end of the range is left out: the seeds are 1 to 12, six odd ones with a named temporary
// file and six even ones with an unnamed one.
INSTANTIATE_TEST_SUITE_P(Seeds, RewriteTest, ::testing::Range(1u, 13u));

// A block's file opened again whenever the rewrite needs it, refusing the
// open numbered failAt (from 1) as a file that has changed.
class CountedSource : public PieceSource {
public:
    // The count in Reopen starts at 1, so a failAt of 0 never refuses.
    CountedSource(std::string path, int failAt) : path_(std::move(path)), failAt_(failAt) {}
    // The open is counted before the decision, so a refused one counts too. The method is const in
    // the base class, which is why the counter is mutable.
    bool Reopen(PosixFile& file, FileError& reason) const override {
        if (++opens_ == failAt_) {
            reason.Set(0, "\"" + path_ + "\" has changed since the pack began");
            return false;
        }
        return file.OpenForReading(path_, reason);
    }
    // Lets a test see how often the block's file was needed: 0 for an empty block, 1 for one that
    // was written.
    int Opens() const { return opens_; }

private:
    std::string path_;
    int failAt_;
    mutable int opens_ = 0;
};

// Files opened only while their blocks are written: each once (the check
// reads back the new archive only), and a failed open fails the rewrite with
// its reason and leaves no file.
TEST_P(RewriteTest, FilesOpenedAgainWhenNeededPackTheSameArchive) {
    const RandomArchive description = RandomArchive::Make(GetParam());
    Write(description);
    BlockTables tables;
    std::string error;
    FileError failure;
    ASSERT_TRUE(QuietLoad(archive, tables).IsDone());
    PosixFile source;
    ASSERT_TRUE(source.OpenForReading(archive, failure)) << failure.Text;
    ArchiveManifest manifest;
    ASSERT_TRUE(ArchiveManifest::Describe(tables, source, manifest, error)) << error;
    const std::size_t chosen = GetParam() % description.blocks.size();
    // 0 lets every open succeed, 1 refuses the first open of the chosen block's file.
    for (const int failAt : {0, 1}) {
        SCOPED_TRACE(failAt);
        // The pieces refer to these sources, so both the vector and the objects in it must live
        // until the run has ended.
        std::vector<std::unique_ptr<CountedSource>> sources;
        std::vector<ArchivePiece> contents;
        for (std::size_t i = 0; i < description.blocks.size(); ++i) {
            const std::string path = folder.File("block-" + std::to_string(i + 1));
            ASSERT_TRUE(WriteFile(path, description.blocks[i].data));
            sources.push_back(std::make_unique<CountedSource>(path, i == chosen ? failAt : 0));
            contents.push_back(ArchivePiece::FromSource(
                *sources.back(), static_cast<int64_t>(description.blocks[i].data.size())));
        }
        RewritePlan plan;
        std::vector<std::string> names;
        ASSERT_TRUE(manifest.Plan(contents, plan, names, error)) << error;
        const std::set<std::string> before = Listing(folder.Path());
        StopAt never;
        const auto outcome = RewriteRun::Run(plan, names, target, true, {archive}, never);
        // A block without data is never opened, so its refusal never comes and the run is done
        // even with failAt at 1. That is why the seeds that choose an empty block are expected to
        // succeed in both rounds.
        if (failAt == 0 || description.blocks[chosen].data.empty()) {
            ASSERT_EQ(outcome.State, OperationOutcome::Status::Done) << outcome.Description;
            EXPECT_EQ(ReadFile(target).value(), bytes);
            for (std::size_t i = 0; i < sources.size(); ++i) {
                EXPECT_EQ(sources[i]->Opens(), description.blocks[i].data.empty() ? 0 : 1) << i;
            }
            fs::remove(target);
            continue;
        }
        EXPECT_EQ(outcome.State, OperationOutcome::Status::Failed);
        EXPECT_NE(outcome.Description.find("has changed since the pack began"), std::string::npos)
            << outcome.Description;
        EXPECT_EQ(Listing(folder.Path()), before) << "no file left";
    }
}

// An archive that cannot be rewritten, or a target that may not be written.
struct Refusal {
    const char* name;
    std::function<void(ArchiveBuilder&)> build; // adds the blocks
    int32_t block;                              // replaced by "new data"
    const char* message;
};

class RefusalTest : public ::testing::TestWithParam<Refusal> {};

// The source is compared before and after, and the target has a folder of its own, so that even a
// temporary file would make the last check fail.
TEST_P(RefusalTest, IsRefusedBeforeAnythingIsWritten) {
    const Refusal& refusal = GetParam();
    TempDir folder;
    TempDir output;
    ArchiveBuilder builder;
    refusal.build(builder);
    const std::string archive = folder.File("source.cfs");
    ASSERT_TRUE(builder.WriteTo(archive));
    const std::string before = ReadFile(archive).value();
    Rewrite rewrite(folder);
    std::string planError;
    const auto outcome =
        rewrite.Replace(archive, {{refusal.block, "new data"}}, output.File("new.cfs"), planError);
    EXPECT_EQ(outcome.State, OperationOutcome::Status::Failed);
    EXPECT_NE(outcome.Description.find(refusal.message), std::string::npos) << outcome.Description;
    EXPECT_EQ(ReadFile(archive).value(), before);
    EXPECT_TRUE(fs::is_empty(output.Path())) << "no file is left";
}

// The builder writes the damage as it is asked, so the archive loads its tables and the refusal
// has to come from the plan. The overrides go to the block added last, which in some cases is not
// the one that is replaced.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalTest,
    ::testing::Values(Refusal{"SharedHeader",
                              [](ArchiveBuilder& b) {
                                  b.Add("a.txt", "first").Add("b.txt", "second");
                                  // Block 3 names block 2's header again.
                                  b.Add("c.txt", "third");
                                  // The sum is 37 + 132 + 64 + 5 = 238, where 3 * 44 counts the
                                  // three blocks and the final 5 is the length of "first". Adding
                                  // a block or changing the text of block 1 would move block 2's
                                  // header and make this number wrong.
                                  b.LastBlock().offsetOverride = 37 + 3 * 44 + 64 + 5;
                              },
                              2, "overlaps another block"},
                      Refusal{"NegativeSize",
                              [](ArchiveBuilder& b) {
                                  b.Add("a.txt", "first").Add("neg.pal", "negative");
                                  // 40 lies before the place where the data of block 2 begins, so
                                  // end minus start comes out below zero.
                                  b.LastBlock().endOverride = 40;
                              },
                              2, "negative size"},
                      Refusal{"DataPastTheEnd",
                              [](ArchiveBuilder& b) {
                                  b.Add("a.txt", "first").Add("long.txt", "short");
                                  // The whole archive is a few hundred bytes long, so an end at
                                  // 100000 claims data that the file does not have.
                                  b.LastBlock().endOverride = 100000;
                              },
                              2, "past the end"},
                      Refusal{"HeaderInTheDirectory",
                              [](ArchiveBuilder& b) {
                                  b.Add("a.txt", "first");
                                  // With one block the first header would come at 37 + 44 = 81 by
                                  // the sums used in the other cases; 30 is well before that.
                                  b.LastBlock().offsetOverride = 30;
                              },
                              1, "directory"},
                      Refusal{"OffsetToMoveInsideData",
                              [](ArchiveBuilder& b) {
                                  // Block 3's header lies inside block 1's... no: inside
                                  // block 2's data, which stays; its E must move.
                                  b.Add("a.txt", "first");
                                  b.Add("big.bin", std::string(200, 'b'));
                                  b.Add("in.bin", "x");
                                  // 238 is block 2's header, as in the first case, and 64 + 20
                                  // more leads to 322, 20 bytes into its 200 bytes of data. Block
                                  // 1 grows from 5 bytes to 8, so block 3's offset has to follow
                                  // by 3, and the plan refuses that inside data it is to keep.
                                  b.LastBlock().offsetOverride = 37 + 3 * 44 + 64 + 5 + 64 + 20;
                              },
                              1, "inside a block's data"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// Only the plan is made here and nothing is run, so the refusal has to come from the sizes alone,
// before any data is copied.
TEST(RewriteLimits, OffsetsPastThe32BitRangeAreRefused) {
    TempDir folder;
    ArchiveBuilder builder;
    builder.Add("a.txt", "first").Add("b.txt", "second");
    const std::string archive = folder.File("source.cfs");
    ASSERT_TRUE(builder.WriteTo(archive));
    // A sparse file of 2 GiB as block 1's new data.
    const std::string huge = folder.File("huge.bin");
    {
        // The inner scope closes the file before it is opened again for reading below.
        PosixFile file;
        FileError error;
        ASSERT_TRUE(file.CreateNew(huge, 0600, error));
        // 1LL << 31 is 2147483648, one more than the largest signed 32-bit number, so block 2
        // cannot be given an offset behind this data. The constant must be a long long, as 1 << 31
        // does not fit an int. ftruncate makes the length without writing the bytes.
        ASSERT_EQ(::ftruncate(file.Descriptor(), 1LL << 31), 0);
    }
    BlockTables tables;
    std::string error;
    FileError failure;
    ASSERT_TRUE(QuietLoad(archive, tables).IsDone());
    PosixFile source;
    PosixFile data;
    ASSERT_TRUE(source.OpenForReading(archive, failure) && data.OpenForReading(huge, failure));
    RewritePlan plan;
    EXPECT_FALSE(RewritePlan::Make(
        RewritePlan::PlacesOf(tables), {ArchivePiece::FromFile(source, 0, source.Size())},
        {{1, ArchivePiece::FromFile(data, 0, data.Size())}}, plan, error));
    EXPECT_NE(error.find("32-bit range"), std::string::npos) << error;
}

// The symbolic link and the hard link have other paths than the archive but lead to the same file,
// so comparing paths as text would not be enough to refuse them.
TEST(RewriteTarget, TheSourceByAnyNameAnExistingFileAndAFolderAreRefused) {
    TempDir folder;
    ArchiveBuilder builder;
    builder.Add("a.txt", "first");
    const std::string archive = folder.File("source.cfs");
    ASSERT_TRUE(builder.WriteTo(archive));
    ASSERT_EQ(::symlink(archive.c_str(), folder.File("link.cfs").c_str()), 0);
    ASSERT_EQ(::link(archive.c_str(), folder.File("hard.cfs").c_str()), 0);
    ASSERT_TRUE(WriteFile(folder.File("other.cfs"), "keep me"));
    fs::create_directory(folder.File("dir"));
    // Taken before the first Replace, so it does not hold the new-1.bin which that call puts into
    // the same folder.
    const std::set<std::string> before = Listing(folder.Path());

    struct Case {
        std::string target;
        bool overwrite;
        const char* message;
    };
    // The cases about the source and the folder allow overwriting, so that their refusal cannot
    // come from the rule about existing files. Only other.cfs is tried without it.
    for (const Case& c :
         {Case{archive, true, "made from"}, Case{folder.File("link.cfs"), true, "made from"},
          Case{folder.File("hard.cfs"), true, "made from"},
          Case{folder.File("other.cfs"), false, "already exists"},
          Case{folder.File("dir"), true, "folder"}}) {
        Rewrite rewrite(folder);
        std::string planError;
        const auto outcome =
            rewrite.Replace(archive, {{1, "new"}}, c.target, planError, nullptr, c.overwrite);
        EXPECT_EQ(outcome.State, OperationOutcome::Status::Failed) << c.target;
        EXPECT_NE(outcome.Description.find(c.message), std::string::npos) << outcome.Description;
        // Replace writes its input file before the target is looked at, so it is there even after
        // a refusal and has to go before the listings are compared.
        fs::remove(folder.File("new-1.bin"));
        EXPECT_EQ(Listing(folder.Path()), before) << c.target;
    }
    EXPECT_EQ(ReadFile(folder.File("other.cfs")).value(), "keep me");

    // With --overwrite an existing file is replaced.
    Rewrite rewrite(folder);
    std::string planError;
    const auto outcome =
        rewrite.Replace(archive, {{1, "new"}}, folder.File("other.cfs"), planError, nullptr, true);
    EXPECT_EQ(outcome.State, OperationOutcome::Status::Done) << outcome.Description;
    EXPECT_NE(ReadFile(folder.File("other.cfs")).value(), "keep me");
}

// The new archive is read back as a load would see it, and the names must be those of the old one.
// Here a correct move of block 2 changes the name of block 1, which no plan can avoid, so the run
// has to fail after writing and remove what it wrote.
TEST(RewriteCheckTest, AnArchiveThatDoesNotReadBackAsPlannedIsNotLeft) {
    // Block 1's entry is 16 bytes, so its name runs on into entry 2, whose
    // L bytes hold no zero: the name takes in entry 2's O, which moves.
    TempDir folder;
    TempDir output;
    ArchiveBuilder builder;
    ArchiveBuilder::Block first;
    first.name = "abcd";
    first.entryLength = 12;
    // Replacing 300 bytes with 1 moves block 2 back by 299, that is 256 + 43. The lowest byte of
    // its offset therefore changes by 43, and with it the name that runs over it.
    first.data = std::string(300, 'a');
    builder.Add(first);
    ArchiveBuilder::Block second;
    second.name = "second.txt";
    second.data = "second";
    // Four bytes of 0x41, the letter A, with no zero among them to end the name early.
    second.lengthOverride = 0x41414141;
    builder.Add(second);
    const std::string archive = folder.File("source.cfs");
    ArchiveBuilder::Layout layout;
    ASSERT_TRUE(builder.WriteTo(archive, &layout));
    // A zero here would end the name before the offset, the move would not show in it and the test
    // would prove nothing.
    ASSERT_NE(layout.headerOffsets[1] & 0xFF, 0) << "O's first byte is part of the name";
    BlockTables tables;
    FileError error;
    ASSERT_TRUE(QuietLoad(archive, tables).IsDone());
    ASSERT_GT(tables.NameOf(1).size(), 12u) << "the name runs into entry 2";

    // Both ways to write the temporary file have to clean up after a failed check.
    for (const bool unnamed : {true, false}) {
        SafeOutputFile::AllowUnnamed(unnamed);
        Rewrite rewrite(folder);
        std::string planError;
        const auto outcome =
            rewrite.Replace(archive, {{1, "x"}}, output.File("new.cfs"), planError);
        EXPECT_EQ(outcome.State, OperationOutcome::Status::Failed);
        EXPECT_NE(outcome.Description.find("another name"), std::string::npos)
            << outcome.Description;
        EXPECT_TRUE(fs::is_empty(output.Path())) << (unnamed ? "unnamed" : "named");
    }
    SafeOutputFile::AllowUnnamed(true);
}

// The check reads back what the program wrote itself and holds the kernel's
// copies to the plan by the log: a byte changed after writing in a stretch
// the program wrote, a log whose kernel copy came from elsewhere, and a log
// with a gap are each refused, with and without the kernel's copy.
TEST(RewriteCheckTest, ChangedBytesAndAWrongLogAreCaught) {
    TempDir folder;
    ArchiveBuilder builder;
    ArchiveBuilder::Block big;
    big.name = "big.smk";
    big.generatedSize = 3 << 20;
    builder.Add("a.txt", "first").Add(big).Add("c.txt", "last");
    const std::string archive = folder.File("source.cfs");
    ArchiveBuilder::Layout layout;
    ASSERT_TRUE(builder.WriteTo(archive, &layout));
    const std::string replacement = folder.File("new.bin");
    ASSERT_TRUE(WriteFile(replacement, "a longer first block"));
    BlockTables tables;
    ASSERT_TRUE(QuietLoad(archive, tables).IsDone());
    std::string error;
    FileError failure;
    PosixFile source;
    PosixFile data;
    ASSERT_TRUE(source.OpenForReading(archive, failure) &&
                data.OpenForReading(replacement, failure))
        << failure.Text;
    RewritePlan plan;
    ASSERT_TRUE(RewritePlan::Make(RewritePlan::PlacesOf(tables),
                                  {ArchivePiece::FromFile(source, 0, source.Size())},
                                  {{1, ArchivePiece::FromFile(data, 0, data.Size())}}, plan, error))
        << error;
    std::vector<std::string> names;
    for (const BlockPlace& place : plan.Old()) {
        names.push_back(place.Name);
    }
    // "a longer first block" has 20 bytes and "first" has 5, so everything behind block 1's data
    // lies 15 bytes further on than in the layout of the source. Block 1's own data starts where
    // it did.
    const int64_t moved = 20 - 5; // block 1's change of size
    const int64_t bigStart = layout.dataStarts[1] + moved;

    struct Case {
        const char* name;
        // Positions are those of the new file, which is why the ones behind block 1 have moved
        // added to them.
        int64_t flip;                         // the byte of the written file flipped, or -1
        std::function<void(WriteLog&)> alter; // the log changed
        const char* message;
    };
    const std::vector<Case> cases = {
        {"nothing changed", -1, nullptr, nullptr},
        {"a byte of the replaced data", layout.dataStarts[0] + 3, nullptr,
         "other bytes than planned"},
        {"the last byte of a header", bigStart - 1, nullptr, "other bytes than planned"},
        {"a byte of the last block", layout.dataStarts[2] + moved + 1, nullptr,
         "other bytes than planned"},
        {"a byte inside the big block", bigStart + (2 << 20), nullptr, "other bytes than planned"},
        {"a stretch from one byte further on", -1,
         [](WriteLog& log) {
             for (WrittenStretch& stretch : log) {
                 // Among these blocks only the stretches of the big one are this long, so the
                 // shifted origin is reported for block 2. The file itself stays correct: the log
                 // alone gives the fault away.
                 if (stretch.Length > 1000) {
                     stretch.PieceOffset += 1;
                 }
             }
         },
         "block 2 holds other bytes than planned"},
        {"a gap", -1, [](WriteLog& log) { log.erase(log.begin() + 1); }, "left a gap"},
    };
    for (const bool kernel : {true, false}) {
        PosixFile::AllowKernelCopy(kernel);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (kernel ? "" : ", without the kernel's copy"));
            const std::string written = folder.File("written.cfs");
            // CreateNew is to make a new file, so the one of the previous case has to go first.
            fs::remove(written);
            PosixFile output;
            ASSERT_TRUE(output.CreateNew(written, 0644, failure)) << failure.Text;
            WriteLog log;
            NoProgress quiet;
            ASSERT_TRUE(
                PieceWriter::Write(plan.Pieces(), plan.Patches(), output, quiet, log).IsDone());
            ASSERT_TRUE(output.Close(failure)) << failure.Text;
            // Makes sure that the switch had its effect. Without this, a run in which the kernel
            // copied nothing would pass the cases below without having tested the check of kernel
            // copies.
            const bool kernelCopied = std::any_of(log.begin(), log.end(), [](const auto& s) {
                return s.Kernel && s.Length > (1 << 20);
            });
            EXPECT_EQ(kernelCopied, kernel) << "the big block is the kernel's copy";
            if (c.flip >= 0) {
                std::string bytes = ReadFile(written).value();
                // XOR with 0x20 changes one bit, so the byte is sure to differ from what it was
                // while the file keeps its length.
                bytes[static_cast<std::size_t>(c.flip)] ^= 0x20;
                ASSERT_TRUE(WriteFile(written, bytes));
            }
            // A nullptr in the table makes an empty function, which tests as false here.
            if (c.alter) {
                c.alter(log);
            }
            const OperationOutcome checked =
                RewriteCheck::Compare(written, plan, log, names, quiet, 0, 1);
            // A flipped byte of a kernel copy is the one change the check
            // does not read for.
            const bool read = c.flip < 0 || !kernel || c.flip < bigStart + (64 << 10) ||
                              c.flip >= layout.dataEnds[1] + moved;
            if (c.message == nullptr || !read) {
                EXPECT_TRUE(checked.IsDone()) << checked.Description;
            } else {
                EXPECT_EQ(checked.State, OperationOutcome::Status::Failed);
                EXPECT_NE(checked.Description.find(c.message), std::string::npos)
                    << checked.Description;
            }
        }
    }
    PosixFile::AllowKernelCopy(true);
}

// A file that is a source all along and changes while the new archive is
// written fails the rewrite, even where the kernel copied its bytes.
TEST(RewriteCheckTest, AnArchiveChangedWhileItIsCopiedIsRefused) {
    TempDir folder;
    TempDir output;
    ArchiveBuilder builder;
    ArchiveBuilder::Block big;
    big.name = "big.smk";
    big.generatedSize = 3 << 20;
    builder.Add("a.txt", "first").Add(big);
    const std::string archive = folder.File("source.cfs");
    ASSERT_TRUE(builder.WriteTo(archive));
    class Appends : public Progress {
    public:
        explicit Appends(std::string path) : path_(std::move(path)) {}
        // Changes the archive at the first step only, when the writing has begun, and returns true
        // so that the run does not end as cancelled instead.
        bool Advance(int64_t, int64_t) override {
            if (!done_) {
                done_ = true;
                const int file = ::open(path_.c_str(), O_WRONLY | O_APPEND);
                EXPECT_GE(file, 0);
                EXPECT_EQ(::write(file, "x", 1), 1);
                ::close(file);
            }
            return true;
        }

    private:
        std::string path_;
        bool done_ = false;
    } appends(archive);
    Rewrite rewrite(folder);
    std::string planError;
    const auto outcome =
        rewrite.Replace(archive, {{1, "changed"}}, output.File("new.cfs"), planError, &appends);
    EXPECT_EQ(outcome.State, OperationOutcome::Status::Failed);
    EXPECT_NE(outcome.Description.find("changed while it was written"), std::string::npos)
        << outcome.Description;
    EXPECT_TRUE(fs::is_empty(output.Path()));
}

// A first run without a stop records the steps, and the later ones are stopped at numbers found in
// that record. This relies on every run with the same kernel setting reporting the same steps.
TEST(RewriteCancel, AStopWhileWritingOrCheckingLeavesNoFile) {
    TempDir folder;
    TempDir output;
    ArchiveBuilder builder;
    ArchiveBuilder::Block big;
    big.name = "big.smk";
    big.generatedSize = 5 << 20;
    builder.Add("a.txt", "first").Add(big);
    const std::string archive = folder.File("source.cfs");
    ASSERT_TRUE(builder.WriteTo(archive));
    // The steps of a whole run, to stop at the first, one inside the
    // writing (done within the new size) and one inside the check (beyond
    // it); with the kernel's copy and without it (so that the writer reads
    // and writes, and the check reads back, every byte), with an unnamed
    // temporary file and with a named one.
    class Steps : public Progress {
    public:
        // Keeps the work done at each call, in order, so that the index in the list is the number
        // of the call less one.
        bool Advance(int64_t done, int64_t) override {
            done_.push_back(done);
            return true;
        }
        std::vector<int64_t> done_;
    };
    // "changed" is 2 bytes longer than "first".
    const int64_t newSize = static_cast<int64_t>(fs::file_size(archive)) + 2;
    for (const bool kernel : {true, false}) {
        PosixFile::AllowKernelCopy(kernel);
        Steps steps;
        {
            Rewrite rewrite(folder);
            std::string planError;
            const auto outcome = rewrite.Replace(archive, {{1, "changed"}}, output.File("new.cfs"),
                                                 planError, &steps);
            ASSERT_EQ(outcome.State, OperationOutcome::Status::Done) << outcome.Description;
            // The target folder must be empty for the checks below, and the next run would refuse
            // an existing file.
            fs::remove(output.File("new.cfs"));
        }
        // The index, from 0, of the first step beyond the new size. StopAt counts from 1, so the
        // number checking means the last step of the writing and checking + 1 the first of the
        // check: with an index of 3, calls 1 to 3 write and call 4 checks.
        const auto checking = std::find_if(steps.done_.begin(), steps.done_.end(),
                                           [&](int64_t done) { return done > newSize; }) -
                              steps.done_.begin();
        ASSERT_GT(checking, 1) << "the writing takes more than one step";
        // If no step went beyond the new size, find_if gives the end and checking equals the size
        // of the list, which fails here.
        ASSERT_LT(checking, static_cast<long>(steps.done_.size())) << "the check takes a step";
        for (const bool unnamed : {true, false}) {
            SafeOutputFile::AllowUnnamed(unnamed);
            for (const auto step : {1L, checking, checking + 1}) {
                Rewrite rewrite(folder);
                StopAt stop(static_cast<int>(step));
                std::string planError;
                const auto outcome = rewrite.Replace(archive, {{1, "changed"}},
                                                     output.File("new.cfs"), planError, &stop);
                EXPECT_EQ(outcome.State, OperationOutcome::Status::Cancelled) << step;
                EXPECT_TRUE(fs::is_empty(output.Path()))
                    << step << (unnamed ? " unnamed" : " named") << (kernel ? "" : " no kernel");
            }
        }
    }
    PosixFile::AllowKernelCopy(true);
    SafeOutputFile::AllowUnnamed(true);
}

// The files have three pages of 4096 bytes and 10 more, and differ in the byte at 9000 only.
TEST(FileCompareTest, EqualDifferentAndAFileThatEndsBeforeTheRun) {
    TempDir folder;
    const std::string zeros(3 * 4096 + 10, '\0');
    std::string other = zeros;
    other[9000] = 'x';
    ASSERT_TRUE(WriteFile(folder.File("a"), zeros));
    ASSERT_TRUE(WriteFile(folder.File("b"), other));
    ASSERT_TRUE(WriteFile(folder.File("short"), std::string(100, '\0')));
    PosixFile a;
    PosixFile b;
    PosixFile cut;
    FileError error;
    ASSERT_TRUE(a.OpenForReading(folder.File("a"), error) &&
                b.OpenForReading(folder.File("b"), error) &&
                cut.OpenForReading(folder.File("short"), error));
    int64_t stepped = 0;
    const auto step = [&](int64_t length) {
        stepped += length;
        return true;
    };
    bool stopped = false;
    int64_t compared = 0;
    using Result = FileCompare::Result;
    // The run covers bytes 0 to 8999 and ends just before the difference, so it is equal.
    EXPECT_EQ(
        FileCompare::Compare(a.Descriptor(), 0, b.Descriptor(), 0, 9000, step, stopped, compared),
        Result::Equal);
    EXPECT_EQ(stepped, 9000);
    // Starting at 5, the same length covers bytes 5 to 9004 and takes in the difference.
    EXPECT_EQ(
        FileCompare::Compare(a.Descriptor(), 5, b.Descriptor(), 5, 9000, step, stopped, compared),
        Result::Different)
        << "runs that start inside a page";
    // The short file's pages past its end are gone: a result, not a crash.
    EXPECT_EQ(FileCompare::Compare(a.Descriptor(), 0, cut.Descriptor(), 0, 3 * 4096, step, stopped,
                                   compared),
              Result::Gone);
    // A stop is not a result of its own: Equal then speaks only for the bytes compared so far, and
    // a caller has to look at stopped before it takes the files for equal.
    const auto stop = [](int64_t) { return false; };
    EXPECT_EQ(
        FileCompare::Compare(a.Descriptor(), 0, a.Descriptor(), 0, 100, stop, stopped, compared),
        Result::Equal);
    EXPECT_TRUE(stopped);
}

// Two files of zeros (sparse, so large ones are cheap) for the compare in
// rounds of several threads: one to read, one to poke bytes into and cut.
class CompareFiles {
public:
    // Both files get their length from ftruncate, which fills them with zeros that take no room on
    // the disk. Failures are only kept in ok_, so a test must ask Ok before it goes on.
    explicit CompareFiles(int64_t size) : size_(size) {
        const std::string a = folder_.File("a");
        const std::string b = folder_.File("b");
        first_ = ::open(a.c_str(), O_RDWR | O_CREAT, 0600);
        second_ = ::open(b.c_str(), O_RDWR | O_CREAT, 0600);
        ok_ = first_ >= 0 && second_ >= 0 && ::ftruncate(first_, size) == 0 &&
              ::ftruncate(second_, size) == 0;
    }
    // The descriptors are closed before the folder is removed, because members are destroyed after
    // the body of the destructor.
    ~CompareFiles() {
        ::close(first_);
        ::close(second_);
    }
    // A copy would close the same two descriptors a second time.
    CompareFiles(const CompareFiles&) = delete;
    CompareFiles& operator=(const CompareFiles&) = delete;

    bool Ok() const { return ok_; }
    // Writes through the descriptor that Compare reads from, at an absolute position, so no file
    // offset has to be put back.
    bool Poke(int64_t position, char byte) {
        return ::pwrite(second_, &byte, 1, static_cast<off_t>(position)) == 1;
    }
    bool Cut(int64_t size) { return ::ftruncate(second_, static_cast<off_t>(size)) == 0; }
    // Cutting to 0 first drops every byte, so the file reads as zeros again over its whole length
    // and not only behind the cut.
    bool Restore() { return ::ftruncate(second_, 0) == 0 && ::ftruncate(second_, size_) == 0; }

    FileCompare::Result Compare(int64_t firstOffset, int64_t secondOffset, int64_t count,
                                const std::function<bool(int64_t)>& step, bool& stopped,
                                int64_t& compared) const {
        return FileCompare::Compare(first_, firstOffset, second_, secondOffset, count, step,
                                    stopped, compared);
    }

private:
    TempDir folder_;
    int64_t size_;
    int first_ = -1;
    int second_ = -1;
    bool ok_ = false;
};

// A difference anywhere, above all at the edges of the threads' slices and of
// the rounds, is found; runs that start inside a page, at other offsets in
// the two files.
TEST(FileCompareTest, FindsADifferenceAtEveryEdgeOfTheSlicesAndRounds) {
    constexpr int64_t mib = 1 << 20;
    constexpr int64_t round = FileCompare::Threads * FileCompare::WindowSize;
    // Two rounds: a full one, then one of 4 MiB and 3 bytes, a share of
    // which per thread is just over 1 MiB.
    const int64_t count = round + 4 * mib + 3;
    const int64_t skew = 4096 + 1000;
    // Room for the run at the largest offset and for a byte behind it, which is poked at the end
    // of the loop.
    CompareFiles files(count + skew + 4096);
    ASSERT_TRUE(files.Ok());
    std::vector<int64_t> positions = {0, 1, round - 1, round, round + 1, count - 2, count - 1};
    // The slices of the full round are windows; those of the short one are
    // made of whole MiB.
    for (int64_t edge = FileCompare::WindowSize; edge < round; edge += FileCompare::WindowSize) {
        positions.push_back(edge - 1);
        positions.push_back(edge);
    }
    // Gives the edges at 1, 2, 3 and 4 MiB into the short round, the last one 3 bytes before the
    // end of the run.
    for (int64_t edge = round + mib; edge < count; edge += mib) {
        positions.push_back(edge - 1);
        positions.push_back(edge);
    }
    // The first pair starts at page boundaries. In the others the places within a page differ
    // between the files: 7 against 5096 - 4096 = 1000, and 1000 against 3.
    for (const auto& [firstOffset, secondOffset] :
         {std::pair<int64_t, int64_t>{0, 0}, {7, skew}, {skew, 3}}) {
        int64_t stepped = 0;
        int steps = 0;
        const auto step = [&](int64_t length) {
            stepped += length;
            ++steps;
            return true;
        };
        // Both start with values that would be wrong afterwards, so the checks show that Compare
        // sets them itself.
        bool stopped = true;
        int64_t compared = -1;
        EXPECT_EQ(files.Compare(firstOffset, secondOffset, count, step, stopped, compared),
                  FileCompare::Result::Equal);
        EXPECT_FALSE(stopped);
        EXPECT_EQ(compared, count);
        EXPECT_EQ(stepped, count);
        // One step for each round, not for each thread's slice.
        EXPECT_EQ(steps, 2);
        for (const int64_t position : positions) {
            ASSERT_TRUE(files.Poke(secondOffset + position, 'x'));
            EXPECT_EQ(files.Compare(firstOffset, secondOffset, count, step, stopped, compared),
                      FileCompare::Result::Different)
                << "at " << position << " from " << firstOffset << "/" << secondOffset;
            ASSERT_TRUE(files.Poke(secondOffset + position, '\0'));
        }
        // A byte just outside the run is none of its business.
        ASSERT_TRUE(files.Poke(secondOffset + count, 'x'));
        EXPECT_EQ(files.Compare(firstOffset, secondOffset, count, step, stopped, compared),
                  FileCompare::Result::Equal);
        ASSERT_TRUE(files.Poke(secondOffset + count, '\0'));
    }
}

// A file cut shorter, before the compare or while it runs, in the slice of a
// helper thread or of the calling one, is Gone, never a crash; the bus-error
// action the process had is back afterwards. A stop after the first round
// stops it there.
TEST(FileCompareTest, ACutFileIsGoneInEveryThreadAndAStopEndsTheRounds) {
    constexpr int64_t mib = 1 << 20;
    constexpr int64_t round = FileCompare::Threads * FileCompare::WindowSize;
    const int64_t count = 2 * round + 3 * mib;
    CompareFiles files(count);
    ASSERT_TRUE(files.Ok());
    const auto go = [](int64_t) { return true; };
    bool stopped = false;
    int64_t compared = 0;
    struct sigaction before {};
    // With nullptr for the new action this only reads the present one.
    ASSERT_EQ(::sigaction(SIGBUS, nullptr, &before), 0);
    // Inside the first, a middle and the last slice of the first round, and
    // inside the last round.
    for (const int64_t size : {int64_t{4096}, FileCompare::WindowSize + 5 * 4096 + 1,
                               round - 2 * mib, round + 5, 2 * round + 2 * mib}) {
        ASSERT_TRUE(files.Cut(size));
        EXPECT_EQ(files.Compare(0, 0, count, go, stopped, compared), FileCompare::Result::Gone)
            << "cut at " << size;
        // The count may not claim bytes that the cut file no longer has.
        EXPECT_LE(compared, size);
        ASSERT_TRUE(files.Restore());
    }
    // Cut while it runs: after the first round, into the second round's
    // first slice.
    int steps = 0;
    // The step runs between two rounds, so the cut falls after the first was found equal and
    // before the second is read. A cut that fails returns false and would show as a stop with
    // Equal.
    const auto cutting = [&](int64_t) {
        ++steps;
        return steps > 1 || files.Cut(round + mib);
    };
    EXPECT_EQ(files.Compare(0, 0, count, cutting, stopped, compared), FileCompare::Result::Gone);
    // The second round ends as Gone before its step is called, and its bytes are not counted, not
    // even those before the cut.
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(compared, round);
    ASSERT_TRUE(files.Restore());

    struct sigaction after {};
    ASSERT_EQ(::sigaction(SIGBUS, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);

    int64_t stepped = 0;
    // The step is called with the round already compared, so returning false still leaves that
    // round counted in both compared and stepped, and no further one is begun.
    const auto stopFirst = [&](int64_t length) {
        stepped += length;
        return false;
    };
    EXPECT_EQ(files.Compare(0, 0, count, stopFirst, stopped, compared), FileCompare::Result::Equal);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(compared, round);
    EXPECT_EQ(stepped, round);
}

} // namespace
} // namespace korvex::test
