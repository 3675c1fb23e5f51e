/*
 * Runs korvex-cli as a child process against archives built on the spot and checks its exit
 * status, its two output streams and the files it leaves. A test first has Write or WriteHostile
 * put an archive on disk; that also fills layout and bytes, which BlockBytes then uses to cut out
 * the expected contents of a block. Out and FolderNames read back what the program wrote, so
 * results are compared with the builder's own record and not with a second reading by the program.
 * Later tests hand the child a pipe, an opened file or a pseudo terminal, or interrupt it with a
 * signal. Exit status 0 goes with success and with skipped files, 1 with a block or archive that
 * failed, 2 with a wrong command line and 130 with an interrupt.
 */
#include "CliProcess.h"
#include "FolderNames.h"
#include "OpenOutput.h"
#include "PseudoTerminal.h"

#include "format/BlockTables.h"
#include "operations/load/LoadDirectory.h"
#include "settings/Version.h"

#include "ArchiveBuilder.h"
#include "FakeScreen.h"
#include "FileBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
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
using Outcome = CliProcess::Result;

// Two lower-case digits for each byte, high half first. The loop variable must be unsigned: as a
// signed char, 0xe9 would be negative and b >> 4 would index before the digits, where now it gives
// "e9".
std::string Hex(const std::string& bytes) {
    std::ostringstream hex;
    for (const unsigned char b : bytes) {
        hex << "0123456789abcdef"[b >> 4] << "0123456789abcdef"[b & 15];
    }
    return hex.str();
}

// An archive of the builder with the names a batch must make safe, and its
// layout to check every byte against.
class CliTest : public ::testing::Test {
protected:
    // One row of the naming table: what goes into the archive and the two forms the program must
    // make of it, one for listing and one for extracting.
    struct Named {
        // The raw bytes stored in the archive, one byte a character: 0xe9 and 0x80 here become the
        // UTF-8 sequences c3 a9 and e2 82 ac in the next field.
        std::string cutName;
        std::string utf8;     // the name decoded from Windows-1252
        std::string fileName; // the file extract gives it
    };

    // Must run before BlockBytes, which relies on layout and bytes matching the same archive. A
    // failed ASSERT_TRUE returns from this helper only; the calling test goes on.
    void Write(const ArchiveBuilder& builder) {
        ASSERT_TRUE(builder.WriteTo(archive, &layout));
        bytes = ReadFile(archive).value();
    }

    void WriteHostile() {
        ArchiveBuilder builder;
        for (std::size_t i = 0; i < hostile.size(); ++i) {
            ArchiveBuilder::Block block;
            block.name = hostile[i].cutName;
            // Sizes run 100, 1077, 2054 and so on up to 7916, so no two blocks are alike in length
            // and a mix-up of blocks shows.
            block.generatedSize = 100 + 977 * static_cast<int64_t>(i);
            builder.Add(block);
        }
        Write(builder);
    }

    // Takes block numbers from 1, as the command line does, while the layout vectors count from 0;
    // block 0 would wrap the index. The end offset is exclusive, so equal start and end give an
    // empty string.
    std::string BlockBytes(std::size_t block) const {
        const auto start = static_cast<std::size_t>(layout.dataStarts[block - 1]);
        const auto end = static_cast<std::size_t>(layout.dataEnds[block - 1]);
        return bytes.substr(start, end - start);
    }

    std::string Out(const std::string& name) const {
        return ReadFile((fs::path(output) / name).string()).value_or("<missing>");
    }

    // Must stay declared before archive and output: members are initialised in order of
    // declaration, and both call dir.File.
    TempDir dir;
    std::string archive = dir.File("game.cfs");
    std::string output = dir.File("out");
    ArchiveBuilder::Layout layout;
    std::string bytes;
    // Row i becomes block i + 1, and some results depend on that position. The empty name in the
    // fifth row and ".." in the ninth leave nothing usable, so their files are called "5" and "9";
    // the second MUSIC.AUD gets " (2)" before its extension. Moving a row means changing these
    // expectations, and the block 8 special case in the text listing test.
    const std::vector<Named> hostile = {
        {"MUSIC.AUD", "MUSIC.AUD", "MUSIC.AUD"},
        {"../x.spr", "../x.spr", ".._x.spr"},
        {"/abs.spr", "/abs.spr", "_abs.spr"},
        {"a\\b", "a\\b", "a_b"},
        {"", "", "5"},
        {"MUSIC.AUD", "MUSIC.AUD", "MUSIC (2).AUD"},
        {"caf\xe9 \x80.txt", "caf\xc3\xa9 \xe2\x82\xac.txt", "caf\xc3\xa9 \xe2\x82\xac.txt"},
        {"bell\x07.pal", "bell\x07.pal", "bell_.pal"},
        {"..", "..", "9"},
    };
};

TEST_F(CliTest, ListGivesTheBuildersTableAsText) {
    WriteHostile();
    const Outcome run = Cli({"list", archive});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    std::istringstream lines(run.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_TRUE(std::regex_match(line, std::regex(" *Block +Size  Name"))) << line;
    // Exactly two spaces part the size from the name, and the rest of the line is the name. So
    // block 5 still matches with an empty third group, and spaces inside a name are kept.
    const std::regex row(" *([0-9]+) +(-?[0-9]+)  (.*)");
    std::size_t block = 0;
    while (std::getline(lines, line)) {
        ++block;
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, row)) << line;
        // Guards the indexing below: a surplus row ends the test here instead of reading past
        // hostile and layout.
        ASSERT_LE(block, hostile.size());
        EXPECT_EQ(std::stoul(match[1]), block);
        EXPECT_EQ(std::stoll(match[2]), layout.dataEnds[block - 1] - layout.dataStarts[block - 1]);
        // The text listing prints the bell byte of block 8 as the four characters \x07, whereas
        // the JSON listing gives the name unescaped.
        const std::string shown = block == 8 ? "bell\\x07.pal" : hostile[block - 1].utf8;
        EXPECT_EQ(match[3], shown) << "control characters are shown escaped";
    }
    // Catches a listing that stops early, which the loop alone would accept.
    EXPECT_EQ(block, hostile.size());
}

TEST_F(CliTest, ListJsonGivesEveryBlocksNameBytesAndRange) {
    WriteHostile();
    const Outcome run = Cli({"list", archive, "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json list = nlohmann::json::parse(run.out);
    ASSERT_TRUE(list.is_array());
    ASSERT_EQ(list.size(), hostile.size());
    for (std::size_t i = 0; i < hostile.size(); ++i) {
        const nlohmann::json& block = list[i];
        EXPECT_EQ(block["block"], i + 1);
        EXPECT_EQ(block["name"], hostile[i].utf8);
        // The undecoded bytes, from which the stored name can be recovered exactly: "caf\xe9
        // \x80.txt" gives 636166e920802e747874.
        EXPECT_EQ(block["name_bytes"], Hex(hostile[i].cutName));
        EXPECT_EQ(block["offset"], layout.dataStarts[i]);
        EXPECT_EQ(block["end"], layout.dataEnds[i]);
        EXPECT_EQ(block["size"], layout.dataEnds[i] - layout.dataStarts[i]);
        // Pins the set of keys to the six checked above, so adding a key to the output means
        // changing this test.
        EXPECT_EQ(block.size(), 6u);
    }
}

TEST_F(CliTest, ExtractAllWritesExactBytesUnderSafeUniqueNamesOnly) {
    WriteHostile();
    const Outcome run = Cli({"extract", archive, "--all", "-o", output});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "") << "no progress when standard error is no terminal";
    EXPECT_EQ(run.out, "Blocks extracted to " + output + ": 9 of 9; skipped: 0; failed: 0.\n");

    std::set<std::string> expected;
    for (std::size_t i = 0; i < hostile.size(); ++i) {
        expected.insert(hostile[i].fileName);
        EXPECT_EQ(Out(hostile[i].fileName), BlockBytes(i + 1)) << hostile[i].fileName;
    }
    EXPECT_EQ(FolderNames(output), expected);
    // "../x.spr" taken literally would land in this directory, next to the output folder, and show
    // up as a third name.
    EXPECT_EQ(FolderNames(dir.Path()), (std::set<std::string>{"game.cfs", "out"}))
        << "nothing is written beside the folder";
    EXPECT_FALSE(fs::exists("/abs.spr"));
    EXPECT_EQ(ReadFile(archive).value(), bytes) << "the archive is never changed";
}

// The three runs build on one another in the same folder, so their order matters: the first leaves
// a.aud old and adds b.spr, the second finds both names taken, the third replaces both.
TEST_F(CliTest, ExistingFilesAreSkippedByDefaultReplacedOrRenamedOnRequest) {
    Write(ArchiveBuilder().Add("a.aud", "first").Add("b.spr", "second"));
    fs::create_directory(output);
    ASSERT_TRUE(WriteFile(output + "/a.aud", "old"));

    Outcome run = Cli({"extract", archive, "--all", "-o", output});
    EXPECT_EQ(run.status, 0) << run.err;
    // A skipped file is reported on standard error but does not count as a failure, hence status 0
    // above.
    EXPECT_EQ(run.err,
              "korvex-cli: skipped: Block 1 (a.aud): \"" + output + "/a.aud\" already exists.\n");
    EXPECT_EQ(Out("a.aud"), "old");
    EXPECT_EQ(Out("b.spr"), "second");

    run = Cli({"extract", archive, "--all", "-o", output, "--overwrite=rename"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FolderNames(output),
              (std::set<std::string>{"a.aud", "b.spr", "a (2).aud", "b (2).spr"}));
    EXPECT_EQ(Out("a (2).aud"), "first");
    EXPECT_EQ(Out("a.aud"), "old");

    run = Cli({"extract", archive, "--all", "-o", output, "--overwrite", "always"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Out("a.aud"), "first");
    // Still the four files of the second run: replacing adds no names and leaves the renamed
    // copies alone.
    EXPECT_EQ(FolderNames(output).size(), 4u);
}

TEST_F(CliTest, ExtractChoosesBlocksByNumberNameAndPattern) {
    Write(ArchiveBuilder()
              .Add("one.spr", "1")
              .Add("two.aud", "2")
              .Add("three.spr", "3")
              .Add("four.txt", "4")
              .Add("[x].txt", "5"));
    struct Case {
        std::vector<std::string> blocks;
        std::set<std::string> files;
    };
    const std::vector<Case> cases = {
        {{"2"}, {"two.aud"}},
        {{"four.txt"}, {"four.txt"}},
        {{"*.spr"}, {"one.spr", "three.spr"}},
        {{"t*", "4", "2"}, {"two.aud", "three.spr", "four.txt"}},
        {{"[x].txt"}, {"[x].txt"}}, // an exact name before the pattern
        {{"???.txt"}, {"[x].txt"}},
    };
    for (const Case& c : cases) {
        // The distance from the first element is the case's index, giving folders sel0 to sel5.
        // This needs c to be a reference into cases; a copy would have an unrelated address.
        const std::string folder = dir.File("sel" + std::to_string(&c - cases.data()));
        const Outcome run = [&] {
            std::vector<std::string> arguments = {"extract", archive, "-o", folder};
            arguments.insert(arguments.end(), c.blocks.begin(), c.blocks.end());
            return Cli(arguments);
        }();
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(FolderNames(folder), c.files) << c.blocks[0];
    }
}

TEST_F(CliTest, AFailedBlockGivesExitOneWithItsDescriptionAndTheOthersAreExtracted) {
    ArchiveBuilder builder;
    builder.Add("good.spr", "good");
    ArchiveBuilder::Block bad;
    bad.name = "bad.spr";
    bad.data = "bad";
    // Puts the block's end far beyond the few bytes this archive holds, so its data cannot be read
    // while its neighbours stay intact.
    bad.endOverride = 50000000;
    builder.Add(bad).Add("later.spr", "later");
    Write(builder);

    Outcome run = Cli({"extract", archive, "--all", "-o", output});
    EXPECT_EQ(run.status, 1);
    // rfind with position 0 can match only at the very start, so this is a "starts with" test.
    EXPECT_EQ(run.err.rfind("korvex-cli: Block 2 (bad.spr): Its data from offset ", 0), 0u)
        << run.err;
    EXPECT_EQ(FolderNames(output), (std::set<std::string>{"good.spr", "later.spr"}));
    EXPECT_EQ(run.out, "Blocks extracted to " + output + ": 2 of 3; skipped: 0; failed: 1.\n");

    // One valid name among two selections that match nothing: the valid block is still extracted,
    // but the status is 1.
    run = Cli({"extract", archive, "-o", dir.File("some"), "later.spr", "nothing*", "7"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("korvex-cli: no block is named \"nothing*\"\n"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("korvex-cli: there is no block 7 (the archive lists 3)\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(FolderNames(dir.File("some")), (std::set<std::string>{"later.spr"}));

    // Digits only are a number whatever their length: leading zeros are
    // allowed, and a number past any block count is said as such.
    run = Cli({"extract", archive, "-o", dir.File("long"), "00000000003", "12345678901",
               std::string(40, '9')});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("korvex-cli: there is no block 12345678901 (the archive lists 3)\n"),
              std::string::npos)
        << run.err;
    // Forty nines do not fit in 64 bits, yet the message must repeat the digits as typed rather
    // than a wrapped or clamped value.
    EXPECT_NE(run.err.find("korvex-cli: there is no block " + std::string(40, '9') +
                           " (the archive lists 3)\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(FolderNames(dir.File("long")), (std::set<std::string>{"later.spr"}));
    // The file after the equals sign exists, so the block number is the only thing left to object
    // to.
    const Outcome replaced =
        Cli({"replace", archive, "-o", dir.File("r.cfs"), "12345678901234567890123=" + archive});
    EXPECT_EQ(replaced.status, 1);
    EXPECT_NE(replaced.err.find("there is no block 12345678901234567890123"), std::string::npos)
        << replaced.err;
}

// The same run with one writer and with several: the same files, the same
// messages in block order, the same summary and exit status, for each way of
// treating existing files.
TEST_F(CliTest, JobsChangeNothingButTheSpeed) {
    ArchiveBuilder builder;
    for (int i = 0; i < 60; ++i) {
        ArchiveBuilder::Block block;
        // Blocks with i = 3, 13, 23, 33, 43 and 53 share one name, so several writers have to
        // settle the numbered names the same way as a single one.
        block.name = i % 10 == 3 ? "same.spr" : "b" + std::to_string(i) + ".spr";
        block.generatedSize = 1 + 311 * i;
        // These are blocks 18 and 42, placed apart so that their messages could change order if
        // writers reported them as they finished.
        if (i == 17 || i == 41) {
            block.endOverride = 50000000; // fails, with a message
        }
        builder.Add(block);
    }
    Write(builder);
    for (const char* mode : {"never", "always", "rename"}) {
        std::map<std::string, Outcome> runs;
        std::map<std::string, std::set<std::string>> names;
        for (const char* jobs : {"1", "3"}) {
            // Both runs need the same starting state and the same folder path: the path appears in
            // the messages, which are compared byte for byte below.
            fs::remove_all(output);
            fs::create_directory(output);
            ASSERT_TRUE(WriteFile(output + "/b5.spr", "old"));
            // Occupies a name that numbering the repeated same.spr can arrive at, so renaming has
            // to look at the disk as well as at names already given out.
            ASSERT_TRUE(WriteFile(output + "/same (3).spr", "old"));
            runs[jobs] = Cli(
                {"extract", archive, "--all", "-o", output, "--overwrite", mode, "--jobs", jobs});
            names[jobs] = FolderNames(output);
            EXPECT_EQ(Out("b6.spr"), BlockBytes(7)) << mode << jobs;
        }
        EXPECT_EQ(runs["3"].status, 1) << mode;
        EXPECT_EQ(runs["3"].status, runs["1"].status) << mode;
        EXPECT_EQ(runs["3"].out, runs["1"].out) << mode;
        EXPECT_EQ(runs["3"].err, runs["1"].err) << mode;
        EXPECT_EQ(names["3"], names["1"]) << mode;
        EXPECT_NE(runs["1"].err.find("Block 18 (b17.spr)"), std::string::npos) << runs["1"].err;
    }
}

TEST_F(CliTest, AnArchiveThatCannotBeLoadedIsReportedWithTheLoadsDescription) {
    for (const std::string& path : {dir.File("missing.cfs"), dir.Path()}) {
        BlockTables tables;
        FakeScreen screen;
        // Loads the same path inside the test process to obtain the expected wording. The
        // description is what follows the first line break of the log entry, so the wording itself
        // is not repeated here.
        screen.LoadAndLog(path, tables);
        ASSERT_EQ(screen.log.size(), 1u);
        const std::string description = screen.log[0].substr(screen.log[0].find("\r\n") + 2);

        for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
                 {"list", path}, {"extract", path, "--all", "-o", output}, {"cat", path, "1"}}) {
            const Outcome run = Cli(command);
            EXPECT_EQ(run.status, 1) << command[0];
            EXPECT_EQ(run.err, "korvex-cli: " + description + "\n") << command[0];
        }
    }
    // The output folder may have been created before the load failed, but it must not hold
    // anything.
    EXPECT_FALSE(fs::exists(output) && !fs::is_empty(output));
}

TEST_F(CliTest, CatWritesExactlyTheBlocksBytes) {
    ArchiveBuilder builder;
    ArchiveBuilder::Block big;
    big.name = "big.smk";
    // 196625 bytes, not a multiple of 65536, so a lost or padded tail of 17 bytes would show.
    big.generatedSize = 3 * 65536 + 17; // several pieces
    builder.Add("note.txt", "hello\r\n").Add(big).Add("empty.udf", "").Add("note.txt", "again");
    Write(builder);

    EXPECT_EQ(Cli({"cat", archive, "2"}).out, BlockBytes(2));
    EXPECT_EQ(Cli({"cat", archive, "big.smk"}).out, BlockBytes(2));
    EXPECT_EQ(Cli({"cat", archive, "1"}).out, "hello\r\n");
    const Outcome empty = Cli({"cat", archive, "empty.udf"});
    EXPECT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(empty.out, "");

    // A name shared by blocks 1 and 4 is refused before anything is written, though either block
    // can still be had by number, as with "1" above.
    const Outcome twice = Cli({"cat", archive, "note.txt"});
    EXPECT_EQ(twice.status, 1);
    EXPECT_EQ(twice.out, "");
    EXPECT_EQ(twice.err, "korvex-cli: \"note.txt\" names 2 blocks (1, 4); give one block number\n");
    EXPECT_EQ(Cli({"cat", archive, "5"}).status, 1);
}

// cat writes to its descriptor as it finds it: a file at a page boundary
// (copied by the kernel), a file opened for appending or at a position that
// does not match the block's (read and written), a pipe (handed over by the
// kernel), a pipe in non-blocking mode that fills up (waited on). Each one
// gets exactly the block's bytes after what it held.
TEST_F(CliTest, CatGivesTheBlocksBytesToFilesAndPipesAlike) {
    const auto build = [](int64_t padding) {
        ArchiveBuilder builder;
        builder.Add("pad.dat", std::string(static_cast<std::size_t>(padding), 'p'));
        ArchiveBuilder::Block big;
        big.name = "big.smk";
        big.generatedSize = 3 * 1024 * 1024 + 17; // several pieces of 1 MiB
        builder.Add(big);
        return builder;
    };
    ArchiveBuilder::Layout probe;
    build(1).Build(&probe);
    // The probe archive with one byte of padding shows where the second block starts; the
    // difference to the next page is then added. A start at 4096 * n + 77 gets 4019 more bytes,
    // and the outer remainder turns a full 4096 into 0 when the start is already aligned.
    Write(build(1 + (4096 - probe.dataStarts[1] % 4096) % 4096));
    // Holds only if longer padding moves the second block by just as many bytes, so it is checked
    // before the cases rely on it.
    ASSERT_EQ(layout.dataStarts[1] % 4096, 0);
    const std::string block = BlockBytes(2);

    struct FileCase {
        const char* name;
        int flags;
        std::string before; // what the file holds when cat starts
    };
    for (const FileCase& c :
         {FileCase{"fresh file", O_WRONLY, ""}, FileCase{"appending", O_WRONLY | O_APPEND, "12345"},
          FileCase{"at an odd position", O_WRONLY, std::string(100, 'x')}}) {
        const std::string target = dir.File("cat.out");
        ASSERT_TRUE(WriteFile(target, c.before));
        const int out = ::open(target.c_str(), c.flags | O_CLOEXEC);
        ASSERT_GE(out, 0);
        // The child shares this open file and its position, so it starts writing after the
        // existing bytes. With 100 bytes before it, the position is off the page boundary on which
        // the block starts.
        ASSERT_EQ(::lseek(out, 0, SEEK_END), static_cast<off_t>(c.before.size()));
        CliProcess process({"cat", archive, "2"}, -1, out);
        ::close(out);
        const Outcome run = process.Wait();
        EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
        const std::string written = ReadFile(target).value_or("");
        // Compared inside EXPECT_TRUE so that a mismatch reports the sizes and not megabytes of
        // data.
        EXPECT_TRUE(written == c.before + block)
            << c.name << ": " << written.size() << " bytes, expected "
            << c.before.size() + block.size();
    }

    for (const bool nonBlocking : {false, true}) {
        int pipeEnds[2];
        ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
        if (nonBlocking) {
            // Set on the writing end only; the reading end stays blocking, so the read loop below
            // can simply wait for data.
            ASSERT_EQ(::fcntl(pipeEnds[1], F_SETFL, O_NONBLOCK), 0);
        }
        CliProcess process({"cat", archive, "big.smk"}, -1, pipeEnds[1]);
        ::close(pipeEnds[1]);
        if (nonBlocking) {
            // Nothing is read until the pipe is full: the writer must wait.
            const int capacity = ::fcntl(pipeEnds[0], F_GETPIPE_SZ);
            // Bounds the wait in case the child ends or stalls before the pipe is full.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            int queued = 0;
            while (::ioctl(pipeEnds[0], FIONREAD, &queued) == 0 && queued < capacity &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::yield();
            }
            EXPECT_EQ(queued, capacity) << "the pipe never filled";
        }
        std::string received;
        char chunk[8192];
        // Ends when read returns 0, which happens only once no writing end is open. That is why
        // the test closes its own copy right after starting the child.
        for (;;) {
            const ssize_t got = ::read(pipeEnds[0], chunk, sizeof chunk);
            if (got <= 0) {
                break;
            }
            received.append(chunk, static_cast<std::size_t>(got));
        }
        ::close(pipeEnds[0]);
        // Must come after the reading: the block is larger than the pipe, so a child nobody reads
        // from would never end.
        const Outcome run = process.Wait();
        EXPECT_EQ(run.status, 0) << "non-blocking " << nonBlocking << ": " << run.err;
        EXPECT_TRUE(received == block) << "non-blocking " << nonBlocking << ": " << received.size()
                                       << " bytes of " << block.size();
    }
}

TEST(CliUsage, HelpVersionAndUsageErrors) {
    Outcome run = Cli({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string("korvex-cli ") + KORVEX_VERSION_STRING + "\n");
    run = Cli({"--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* word : {"Usage:", "list", "extract", "cat", "info", "mount", "unmount"}) {
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
    }
    run = Cli({"extract", "--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* word : {"--all", "--overwrite", "--buffer", "-o", "--dry-run", "--name",
                             "--ignore-case", "--jobs"}) {
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
    }
    run = Cli({"mount", "--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* word : {"ARCHIVE", "DIR", "-f", "-o", "read-only"}) {
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
    }

    // No a.cfs is created here, and a missing archive gives status 1 elsewhere, so status 2 shows
    // that the arguments are judged before the archive is opened. 2147483648 is one more than the
    // largest signed 32-bit value.
    const std::vector<std::vector<std::string>> wrong = {
        {},
        {"unpack", "a.cfs"},
        {"list"},
        {"list", "a.cfs", "--xml"},
        {"extract", "a.cfs"},
        {"extract", "a.cfs", "--all", "3"},
        {"extract", "a.cfs", "--all", "--overwrite=maybe"},
        {"extract", "a.cfs", "--all", "--buffer", "0"},
        {"extract", "a.cfs", "--all", "--buffer", "-5"},
        {"extract", "a.cfs", "--all", "--buffer", "2147483648"},
        {"extract", "a.cfs", "--all", "--jobs", "0"},
        {"extract", "a.cfs", "--all", "--jobs", "many"},
        {"cat", "a.cfs"},
        {"cat", "a.cfs", "1", "2"},
        {"list", "a.cfs", "--json", "--jsonl"},
        {"extract", "a.cfs", "--all", "--name", "x"},
        {"info"},
        {"mount", "a.cfs"},
        {"unmount"},
    };
    for (const auto& arguments : wrong) {
        run = Cli(arguments);
        std::string shown;
        for (const auto& a : arguments) {
            shown += a + " ";
        }
        EXPECT_EQ(run.status, 2) << shown;
        // The program's name first, then where the usage is.
        EXPECT_EQ(run.err.rfind("korvex-cli: ", 0), 0u) << shown << run.err;
        EXPECT_NE(run.err.find(" --help' for more information.\n"), std::string::npos)
            << shown << run.err;
        EXPECT_EQ(run.out, "") << shown;
    }
}

// Sets TERM for the children started in one scope.
class ScopedTerm {
public:
    // The environment belongs to the whole process and a child receives it when started, so the
    // object must be made before the CliProcess.
    explicit ScopedTerm(const char* value) {
        if (const char* old = std::getenv("TERM")) {
            // Copied into a string because the setenv below may invalidate the pointer getenv
            // returned.
            old_ = old;
        }
        ::setenv("TERM", value, 1);
    }
    ~ScopedTerm() {
        // Empty stands for "there was none", so TERM is removed again; a TERM that was set to an
        // empty string is treated the same way.
        if (old_.empty()) {
            ::unsetenv("TERM");
        } else {
            ::setenv("TERM", old_.c_str(), 1);
        }
    }
    ScopedTerm(const ScopedTerm&) = delete;
    ScopedTerm& operator=(const ScopedTerm&) = delete;

private:
    std::string old_;
};

TEST_F(CliTest, ProgressLineAppearsOnATerminal) {
    Write(ArchiveBuilder().Add("MUSIC.AUD", std::string(5000, 'm')));
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.Ok());
    const ScopedTerm term("xterm");
    CliProcess process({"extract", archive, "--all", "-o", output}, terminal.Slave());
    const Outcome run = process.Wait();
    const std::string shown = terminal.Drain();
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(shown.find("% ["), std::string::npos) << shown;
    // 5000 / 1024 is 4.88, shown rounded to one decimal.
    EXPECT_NE(shown.find(" / 4.9 KiB"), std::string::npos) << shown;
    EXPECT_NE(shown.find("B/s"), std::string::npos) << shown;
    // Carriage return to the first column, then the control sequence that clears to the end of the
    // line.
    EXPECT_NE(shown.find("\r\x1b[K"), std::string::npos) << "the line is erased at the end";
    EXPECT_EQ(Out("MUSIC.AUD"), std::string(5000, 'm'));
}

TEST_F(CliTest, ADumbTerminalGetsTheMessagesAndNoControlCodes) {
    // One block extracted, one skipped: the skip is still reported.
    Write(ArchiveBuilder().Add("MUSIC.AUD", std::string(5000, 'm')).Add("x.spr", "s"));
    fs::create_directories(output);
    ASSERT_TRUE(WriteFile((fs::path(output) / "x.spr").string(), "old"));
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.Ok());
    const ScopedTerm term("dumb");
    CliProcess process({"extract", archive, "--all", "-o", output}, terminal.Slave());
    const Outcome run = process.Wait();
    const std::string shown = terminal.Drain();
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(shown.find("korvex-cli: skipped: "), std::string::npos) << shown;
    // Either code would mean a line being redrawn, which a dumb terminal cannot do.
    for (const char code : {'\x1b', '\r'}) {
        // The terminal turns each line end into CR LF; no other CR.
        const std::string plain = std::regex_replace(shown, std::regex("\r\n"), "\n");
        EXPECT_EQ(plain.find(code), std::string::npos) << shown;
    }
    EXPECT_EQ(shown.find("% ["), std::string::npos) << shown;
    EXPECT_EQ(Out("MUSIC.AUD"), std::string(5000, 'm'));
}

TEST_F(CliTest, CtrlCDuringALargeBlockExitsWith130AndLeavesNoPartialFile) {
    ArchiveBuilder builder;
    builder.Add("before.txt", "done before");
    ArchiveBuilder::Block large;
    large.name = "large.smk";
    // 192 MiB, large enough that the copy is still running when the polling below notices it.
    large.generatedSize = 192LL << 20;
    builder.Add(large).Add("after.txt", "never reached");
    Write(builder);
    // Created beforehand so the folder exists from the first poll on.
    fs::create_directory(output);

    CliProcess process({"extract", archive, "--all", "-o", output, "--buffer", "512"});
    // Wait until the large block's copy is under way: a file the program
    // holds open for writing in the output folder with some bytes in it,
    // named or not.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool started = false;
    while (!started && std::chrono::steady_clock::now() < deadline) {
        const std::uintmax_t size = WrittenInFolder(process.Pid(), output);
        if (size > 0) {
            // Past 96 MiB the copy might finish before the signal arrives, and the test would no
            // longer show an interrupted block.
            EXPECT_LT(size, static_cast<std::uintmax_t>(large.generatedSize / 2))
                << "the copy ran too far before the signal";
            started = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(started) << "the large block's copy never began";
    // The signal a terminal sends for Ctrl+C, delivered straight to the child.
    ASSERT_EQ(::kill(process.Pid(), SIGINT), 0);
    const Outcome run = process.Wait();

    EXPECT_EQ(run.status, 130) << run.err;
    // Wait also reports 130, as 128 + 2, for a child killed outright by SIGINT; this message shows
    // that the program caught the signal and ended by itself.
    EXPECT_NE(run.err.find("Extraction was aborted by user."), std::string::npos) << run.err;
    EXPECT_EQ(Out("before.txt"), "done before");
    // The block finished before the signal is kept, the one under way is removed, and the one
    // after it is not begun.
    EXPECT_EQ(FolderNames(output), (std::set<std::string>{"before.txt"}))
        << "no partial file of the large block, no file of a later one";
}

} // namespace
} // namespace korvex::test
