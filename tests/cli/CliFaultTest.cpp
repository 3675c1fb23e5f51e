// korvex-cli as an attacker or a careless user meets it: links and no free
// inode in the output folder, two runs into one folder, signals and limits
// mid-block, closed streams, too little memory, an archive that asks for far
// more bytes than it holds, and -o naming something that is not a folder.

#include "CliChild.h"
#include "CliProcess.h"
#include "FolderNames.h"
#include "OpenOutput.h"

#include "ArchiveBuilder.h"
#include "FileBytes.h"
#include "Recipes.h"
#include "TempDir.h"
#include "TmpfsMount.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

namespace korvex::test {
namespace {

namespace fs = std::filesystem;

class CliFaultTest : public ::testing::Test {
protected:
    void Write(const ArchiveBuilder& builder) { ASSERT_TRUE(builder.WriteTo(archive, &layout)); }

    std::string BlockBytes(std::size_t block) const {
        const std::string bytes = ReadFile(archive).value();
        const auto start = static_cast<std::size_t>(layout.dataStarts[block - 1]);
        const auto end = static_cast<std::size_t>(layout.dataEnds[block - 1]);
        return bytes.substr(start, end - start);
    }

    static bool AnyPart(const std::string& folder) {
        for (const std::string& name : FolderNames(folder)) {
            if (name.find(".korvex-") != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // Waits until the program holds a file open in folder with bytes in it.
    static bool WaitForCopy(pid_t pid, const std::string& folder) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (WrittenInFolder(pid, folder) > 0) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Waits until path exists.
    static bool WaitForFile(const std::string& path) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (fs::exists(path)) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    TempDir dir;
    std::string archive = dir.File("game.cfs");
    std::string output = dir.File("out");
    ArchiveBuilder::Layout layout;
};

// 1. With no free inode the old replace opened the target in place without
// O_NOFOLLOW: the block went through a link to a file outside the folder, a
// link to nothing made a file outside it, and an old file was emptied before
// the copy failed. Now each is a failed block and nothing outside changes.
TEST_F(CliFaultTest, NoFreeInodeNeverWritesThroughALinkNorLosesTheOldFile) {
    TmpfsMount disk("size=4m,nr_inodes=32");
    if (!disk.Mounted()) {
        GTEST_SKIP() << disk.Why();
    }
    ArchiveBuilder builder;
    builder.Add("old.bin", "the block's bytes");
    builder.Add("new.bin", "more block bytes");
    ArchiveBuilder::Block big;
    big.name = "big.bin";
    big.generatedSize = 6 << 20; // more than the mount holds
    builder.Add(big);
    Write(builder);

    const std::string folder = disk.Path() + "/M";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    TempDir elsewhere;
    ASSERT_TRUE(WriteFile(elsewhere.File("file"), "somebody else's file"));
    fs::create_symlink(elsewhere.File("file"), folder + "/old.bin");
    fs::create_symlink(elsewhere.File("made"), folder + "/new.bin");
    const std::string oldBig(3 << 20, 'o');
    ASSERT_TRUE(WriteFile(folder + "/big.bin", oldBig));
    TmpfsMount::UseUpInodes(folder);

    const CliProcess::Result run = CliProcess::Run(
        {"extract", archive, "--all", "-o", folder, "--overwrite=always", "--force"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(ReadFile(elsewhere.File("file")), "somebody else's file");
    EXPECT_FALSE(fs::exists(elsewhere.File("made"))) << "a file was made outside the folder";
    EXPECT_TRUE(fs::is_symlink(folder + "/old.bin"));
    EXPECT_EQ(ReadFile(folder + "/big.bin"), oldBig) << "the old file was lost";
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find(": 0 of 3; skipped: 0; failed: 3."), std::string::npos) << run.out;
}

// 2. Two runs into one folder at once. The old test-then-rename let each
// replace the other's files while both counted them as extracted (never),
// and files vanished (rename). Now every block is written exactly once per
// run with rename, and exactly once in all with never.
class TwoRunsTest : public CliFaultTest {
protected:
    static constexpr int Blocks = 3000;

    void SetUp() override {
        ArchiveBuilder builder;
        for (int i = 0; i < Blocks; ++i) {
            builder.Add("block" + std::to_string(i) + ".bin",
                        "bytes of block " + std::to_string(i));
        }
        Write(builder);
        fs::create_directory(output);
    }

    // Both runs, started together; their summaries' counts.
    std::vector<std::map<std::string, int>> RunTwo(const std::string& mode) {
        CliProcess first({"extract", archive, "--all", "-o", output, "--overwrite=" + mode});
        CliProcess second({"extract", archive, "--all", "-o", output, "--overwrite=" + mode});
        std::vector<std::map<std::string, int>> counts;
        for (CliProcess* run : {&first, &second}) {
            const CliProcess::Result result = run->Wait();
            EXPECT_EQ(result.status, 0) << result.err.substr(0, 2000);
            std::smatch match;
            const std::regex summary(": (\\d+) of (\\d+); skipped: (\\d+); failed: (\\d+)\\.");
            std::map<std::string, int> count;
            if (std::regex_search(result.out, match, summary)) {
                count = {{"extracted", std::stoi(match[1])},
                         {"skipped", std::stoi(match[3])},
                         {"failed", std::stoi(match[4])}};
            } else {
                ADD_FAILURE() << "no summary: " << result.out;
            }
            counts.push_back(count);
        }
        return counts;
    }
};

TEST_F(TwoRunsTest, NeverWritesEachFileOnceAndCountsItOnce) {
    const auto counts = RunTwo("never");
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[0].at("extracted") + counts[1].at("extracted"), Blocks)
        << "each file is extracted by one run; the other skips it";
    EXPECT_EQ(counts[0].at("skipped") + counts[1].at("skipped"), Blocks);
    EXPECT_EQ(FolderNames(output).size(), static_cast<std::size_t>(Blocks));
    for (int i = 0; i < Blocks; i += 97) {
        EXPECT_EQ(ReadFile(output + "/block" + std::to_string(i) + ".bin"),
                  "bytes of block " + std::to_string(i));
    }
}

// Whether two runs meet at one name depends on how their starts fall, so
// the pair runs a few times, each into a fresh folder.
TEST_F(TwoRunsTest, RenameLosesNoFile) {
    for (int round = 0; round < 5 && !HasFailure(); ++round) {
        fs::remove_all(output);
        fs::create_directory(output);
        const auto counts = RunTwo("rename");
        ASSERT_EQ(counts.size(), 2u);
        EXPECT_EQ(counts[0].at("extracted"), Blocks);
        EXPECT_EQ(counts[1].at("extracted"), Blocks);
        // Every block's bytes twice: one file from each run.
        std::map<std::string, int> copies;
        for (const std::string& name : FolderNames(output)) {
            ++copies[ReadFile(output + "/" + name).value_or("")];
        }
        EXPECT_EQ(copies.size(), static_cast<std::size_t>(Blocks));
        int wrong = 0;
        for (const auto& [bytes, count] : copies) {
            wrong += count != 2 ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0) << "blocks whose two files are not both there, round " << round;
        EXPECT_FALSE(AnyPart(output));
    }
}

// 3. Signals mid-block: SIGINT, SIGTERM and SIGHUP cancel at the next piece
// and remove the temporary file; the old program died of SIGTERM and SIGHUP
// and left its ".part" file.
struct SignalCase {
    int signal;
    int status;
};

class SignalTest : public CliFaultTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalTest, CancelsAtTheNextPieceWithNothingLeft) {
    ArchiveBuilder builder;
    builder.Add("before.txt", "done before");
    ArchiveBuilder::Block large;
    large.name = "large.smk";
    large.generatedSize = 192LL << 20;
    builder.Add(large).Add("after.txt", "never reached");
    Write(builder);
    fs::create_directory(output);

    CliChild child({"extract", archive, "--all", "-o", output, "--buffer", "512"}, {});
    // The writers take the blocks side by side: the large block's copy can
    // begin before the first block is named.
    ASSERT_TRUE(WaitForFile(output + "/before.txt")) << "the first block was never named";
    ASSERT_TRUE(WaitForCopy(child.Pid(), output)) << "the large block's copy never began";
    ASSERT_EQ(::kill(child.Pid(), GetParam().signal), 0);
    const CliChild::Result run = child.Wait();

    EXPECT_TRUE(run.exited) << "ended by signal " << run.status;
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    EXPECT_NE(run.err.find("Extraction was aborted by user."), std::string::npos) << run.err;
    EXPECT_EQ(FolderNames(output), (std::set<std::string>{"before.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest,
                         ::testing::Values(SignalCase{SIGINT, 130}, SignalCase{SIGTERM, 143},
                                           SignalCase{SIGHUP, 129}),
                         [](const auto& info) {
                             return std::string(sigabbrev_np(info.param.signal));
                         });

// Even SIGKILL, which no program can handle, leaves nothing where the file
// system offers unnamed files: the copy has no name until it is complete.
TEST_F(CliFaultTest, SigkillMidBlockLeavesNoFileOnAFileSystemWithUnnamedFiles) {
    fs::create_directory(output);
    const int probe = ::open(output.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (probe < 0) {
        GTEST_SKIP() << "the test folder's file system offers no unnamed files (O_TMPFILE)";
    }
    ::close(probe);
    ArchiveBuilder builder;
    ArchiveBuilder::Block large;
    large.name = "large.smk";
    large.generatedSize = 192LL << 20;
    builder.Add(large);
    Write(builder);

    CliChild child({"extract", archive, "--all", "-o", output, "--buffer", "512"}, {});
    ASSERT_TRUE(WaitForCopy(child.Pid(), output)) << "the copy never began";
    ASSERT_EQ(::kill(child.Pid(), SIGKILL), 0);
    const CliChild::Result run = child.Wait();
    EXPECT_FALSE(run.exited);
    EXPECT_TRUE(FolderNames(output).empty()) << "no .part file, no partial file";
}

// The file size limit: the old program was killed by SIGXFSZ with no word
// and a ".part" left; now the block fails with EFBIG's text and the others
// are extracted.
TEST_F(CliFaultTest, TheFileSizeLimitFailsTheBlockWithAMessage) {
    ArchiveBuilder builder;
    builder.Add("small.txt", "small");
    ArchiveBuilder::Block large;
    large.name = "large.bin";
    large.generatedSize = 3 << 20;
    builder.Add(large).Add("later.txt", "later");
    Write(builder);
    fs::create_directory(output);

    const CliChild::Result run =
        CliChild::Run({"extract", archive, "--all", "-o", output, "--buffer", "65536"}, [] {
            const struct rlimit limit = {1 << 20, 1 << 20};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    EXPECT_TRUE(run.exited) << "ended by signal " << run.status;
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("large.bin"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
    EXPECT_EQ(FolderNames(output), (std::set<std::string>{"small.txt", "later.txt"}));
}

// A standard error pipe closed mid-batch: the old program died of SIGPIPE at
// its first message. Now the batch goes on and exits 1.
TEST_F(CliFaultTest, AClosedStandardErrorPipeStopsNoBlock) {
    ArchiveBuilder builder;
    ArchiveBuilder::Block bad;
    bad.name = "bad.spr";
    bad.data = "bad";
    bad.endOverride = 50000000;
    builder.Add(bad);
    for (int i = 0; i < 50; ++i) {
        builder.Add("good" + std::to_string(i) + ".spr", "good");
    }
    Write(builder);

    const CliChild::Result run = CliChild::Run({"extract", archive, "--all", "-o", output}, [] {
        int ends[2];
        if (::pipe(ends) == 0) {
            ::dup2(ends[1], 2);
            ::close(ends[0]); // nobody reads: every write to it fails
            ::close(ends[1]);
        }
    });
    EXPECT_TRUE(run.exited) << "ended by signal " << run.status;
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(FolderNames(output).size(), 50u) << "every good block is extracted";
    EXPECT_NE(run.out.find(": 50 of 51; skipped: 0; failed: 1."), std::string::npos) << run.out;
}

// A summary that cannot be written is a failure: the old program exited 0.
TEST_F(CliFaultTest, ASummaryThatCannotBeWrittenFailsTheRun) {
    ArchiveBuilder builder;
    builder.Add("one.txt", "one");
    Write(builder);
    const CliChild::Result run = CliChild::Run({"extract", archive, "--all", "-o", output}, [] {
        const int full = ::open("/dev/full", O_WRONLY);
        if (full >= 0) {
            ::dup2(full, 1);
        }
    });
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Cannot write"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("standard output: No space left on device."), std::string::npos)
        << run.err;
    EXPECT_EQ(ReadFile(output + "/one.txt"), "one") << "the block itself was extracted";
}

// 4. Out of memory: the old program printed the bare "std::bad_alloc".
TEST_F(CliFaultTest, TooLittleMemoryIsSaidInWords) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves its shadow memory at start, so no address-space "
                    "limit can be set under it";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer reserves its shadow memory at start, so no address-space "
                    "limit can be set under it";
#endif
#endif
    // The plan of a batch of 300,000 blocks takes far more than the 32 MiB
    // of address space the program gets beyond what it needs to start (the
    // shared libraries it maps, found here in steps of 8 MiB; FFmpeg's are
    // korvex-cli-media's alone).
    rlim_t start = 8 << 20;
    for (; start < (rlim_t{2} << 30); start += 8 << 20) {
        const CliChild::Result version = CliChild::Run({"--version"}, [start] {
            const struct rlimit limit = {start, start};
            ::setrlimit(RLIMIT_AS, &limit);
        });
        if (version.exited && version.status == 0) {
            break;
        }
    }
    ArchiveBuilder builder;
    for (int i = 0; i < 300000; ++i) {
        builder.Add("a rather long block name " + std::to_string(i), "");
    }
    Write(builder);
    const rlim_t bytes = start + (32 << 20);
    const CliChild::Result run =
        CliChild::Run({"extract", archive, "--all", "-o", output}, [bytes] {
            const struct rlimit limit = {bytes, bytes};
            ::setrlimit(RLIMIT_AS, &limit);
        });
    EXPECT_TRUE(run.exited) << "ended by signal " << run.status;
    if (run.exited && run.status == 0) {
        GTEST_SKIP() << "the batch fits into the limit now: give it more blocks";
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.find("bad_alloc"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("not enough memory"), std::string::npos) << run.err;
}

// 5. Entries that share one block: 1 MiB of archive asks for 20 MiB. The
// old program filled the disk and reported a failure for every block after.
// Now nothing is written and the message names both figures, unless --force.
TEST_F(CliFaultTest, AnArchiveAskingForMoreThanTheDiskHoldsIsRefusedBeforeWriting) {
    TmpfsMount disk("size=4m");
    if (!disk.Mounted()) {
        GTEST_SKIP() << disk.Why();
    }
    Write(Recipes::SharedBlock("big.bin", 1 << 20, 20));
    const std::string folder = disk.Path() + "/out";

    const CliProcess::Result refused = CliProcess::Run({"extract", archive, "--all", "-o", folder});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("take 20.0 MiB (20971520 bytes) on"), std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("has 4.0 MiB (4194304 bytes) free;"), std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(folder)) << "nothing is written, not even the folder";
    const std::string deeper = disk.Path() + "/a/b";
    const CliProcess::Result nested = CliProcess::Run({"extract", archive, "--all", "-o", deeper});
    EXPECT_EQ(nested.status, 1);
    EXPECT_NE(nested.err.find("take 20.0 MiB (20971520 bytes)"), std::string::npos) << nested.err;
    EXPECT_FALSE(fs::exists(disk.Path() + "/a")) << "nor the folders on the way";

    const CliProcess::Result forced =
        CliProcess::Run({"extract", archive, "--all", "-o", folder, "--force"});
    EXPECT_EQ(forced.status, 1);
    EXPECT_NE(forced.out.find(" of 20;"), std::string::npos) << forced.out;
    EXPECT_EQ(forced.out.find(": 20 of 20;"), std::string::npos) << "the disk cannot hold them all";
    EXPECT_FALSE(AnyPart(folder));
}

// The old content of a replaced file survives a power loss: the new file is
// flushed (fsync) before it is renamed over the old one; a new file is not
// flushed, as tar and cp do. Seen through strace, where it runs.
TEST_F(CliFaultTest, AReplacedFileIsFlushedBeforeTheRenameAndANewOneIsNot) {
    if (::access("/usr/bin/strace", X_OK) != 0) {
        GTEST_SKIP() << "strace is not installed";
    }
    ArchiveBuilder builder;
    builder.Add("old.bin", "replaces the old file").Add("new.bin", "a new file");
    Write(builder);
    fs::create_directory(output);
    ASSERT_TRUE(WriteFile(output + "/old.bin", "old"));
    const std::string trace = dir.File("trace");
    const std::string command = "/usr/bin/strace -f -qq -o " + trace +
                                " -e trace=fsync,fdatasync,rename,renameat,renameat2,linkat " +
                                CliProcess::Program() + " extract " + archive +
                                " --all --overwrite=always -o " + output + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    const std::string calls = ReadFile(trace).value_or("");
    if (status != 0 && calls.empty()) {
        GTEST_SKIP() << "strace cannot trace here (ptrace not allowed?)";
    }
    EXPECT_EQ(ReadFile(output + "/old.bin"), "replaces the old file");
    EXPECT_EQ(ReadFile(output + "/new.bin"), "a new file");
    // The calls in order, one a line: "fsync(...)", "renameat(..., \"old.bin\", ...)".
    std::vector<std::string> lines;
    std::istringstream in(calls);
    for (std::string line; std::getline(in, line);) {
        const std::size_t call = line.find_first_not_of("0123456789 ");
        lines.push_back(call == std::string::npos ? line : line.substr(call));
    }
    int syncs = 0;
    bool syncedBeforeRename = false;
    for (const std::string& line : lines) {
        if (line.rfind("fsync(", 0) == 0 || line.rfind("fdatasync(", 0) == 0) {
            ++syncs;
        } else if (line.rfind("rename", 0) == 0 && line.find("\"old.bin\"") != std::string::npos) {
            syncedBeforeRename = syncs == 1;
        }
    }
    EXPECT_TRUE(syncedBeforeRename) << calls;
    EXPECT_EQ(syncs, 1) << "only the replacing file is flushed:\n" << calls;
}

// -o naming something that is not a folder says what it is.
TEST_F(CliFaultTest, AnOutputThatIsNotAFolderIsNamedForWhatItIs) {
    ArchiveBuilder builder;
    builder.Add("one.txt", "one");
    Write(builder);
    fs::create_symlink(dir.File("nowhere"), dir.File("dangling"));
    ASSERT_TRUE(WriteFile(dir.File("file"), "a file"));
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"dangling", "it is a link to nothing"},
        {"file", "it is an ordinary file, not a folder"},
        {"fifo", "it is a FIFO, not a folder"},
    };
    for (const auto& [name, text] : cases) {
        const CliProcess::Result run =
            CliProcess::Run({"extract", archive, "--all", "-o", dir.File(name)});
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_EQ(run.err, "korvex-cli: Cannot use \"" + dir.File(name) +
                               "\" as the output folder: " + text + ".\n")
            << name;
    }
    EXPECT_FALSE(fs::exists(dir.File("nowhere")));
    EXPECT_EQ(ReadFile(dir.File("file")), "a file");
}

} // namespace
} // namespace korvex::test
