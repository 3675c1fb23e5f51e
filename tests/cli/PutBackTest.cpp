/*
 * Runs replace, pack and extract --manifest as child processes and compares the archives they
 * write, byte for byte, with those the builders make from the same description. Write stores an
 * archive at the fixture's path and keeps its description and bytes; a test then changes a copy of
 * the description to get the expected result. ExpectRefused checks a failing command against those
 * stored bytes and a listing of the folder. A test that writes the archive with ArchiveBuilder
 * must therefore refresh the bytes itself before it calls ExpectRefused. RoundTrip chains
 * extraction and packing for an archive given by its path.
 */
#include "CliChild.h"
#include "CliProcess.h"
#include "PseudoTerminal.h"

#include "ArchiveBuilder.h"
#include "ArchiveSeeds.h"
#include "FileBytes.h"
#include "RandomArchive.h"
#include "SpecialFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

namespace korvex::test {
namespace {

namespace fs = std::filesystem;
using Outcome = CliProcess::Result;

// Collects names at all depths, so a stray file in a subfolder shows up as well. Contents are not
// looked at: a test that cares about them has to read the file itself.
std::set<std::string> Listing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // fs::relative resolves links before it compares the paths, so a link is entered under the
        // name of its target: a link.cfs that points to source.cfs adds no name of its own to the
        // set.
        names.insert(fs::relative(entry.path(), folder).string());
    }
    return names;
}

// Each test gets a fresh folder with one source archive in it. The description and the bytes must
// stay in step with the file at the archive's path, because the helpers compare against them and
// not against a second copy on disk.
class PutBackTest : public ::testing::Test {
protected:
    // Sets all three forms of the archive at once: description, bytes and file. A failed ASSERT
    // leaves only this helper, so the test body would still go on.
    void Write(const RandomArchive& made) {
        description = made;
        bytes = made.Bytes();
        ASSERT_TRUE(WriteFile(archive, bytes));
    }

    // The data file for a replacement.
    std::string Data(const std::string& name, const std::string& content) {
        const std::string path = folder.File(name);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning a string cannot do.
        EXPECT_TRUE(WriteFile(path, content));
        return path;
    }

    // A refused command: exit 1 (or 2) with the message, the source as it
    // was and no file but those there before.
    void ExpectRefused(const std::vector<std::string>& arguments, int status,
                       const std::string& message) {
        // The listing is taken here, after the caller has made its input files, so those count as
        // being there before; whatever the command itself creates or removes makes the two sets
        // differ.
        const std::set<std::string> before = Listing(folder.Path());
        const Outcome run = Cli(arguments);
        EXPECT_EQ(run.status, status) << run.err;
        // The message may be any part of the error text, which lets callers leave out the prefix
        // and the paths.
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_EQ(Listing(folder.Path()), before) << run.err;
        EXPECT_EQ(ReadFile(archive).value(), bytes);
    }

    // Must stay the first member: archive and target are initialized from it, and members are
    // built in the order of their declaration.
    TempDir folder;
    std::string archive = folder.File("source.cfs");
    // Only a path: nothing is created here, so a command's first write to it needs no --overwrite.
    std::string target = folder.File("new.cfs");
    RandomArchive description;
    std::string bytes;
};

TEST_F(PutBackTest, ReplaceByNumberAndNameGivesTheBuildersArchive) {
    Write(RandomArchive::Make(7, 6));
    RandomArchive changed = description;
    // Index 1 is the block the command line calls 2, as block numbers count from 1; index 4 is
    // addressed by its name, b4.spr, and so covers the other form of the argument.
    changed.blocks[1].data = "a shorter block";
    // 9000 bytes here and 15 in the block above change the lengths in two places, so the blocks
    // that follow have to be placed anew for the bytes to match.
    changed.blocks[4].data = std::string(9000, 'L');
    const Outcome run =
        Cli({"replace", archive, "-o", target, "2=" + Data("two.bin", changed.blocks[1].data),
             "b4.spr=" + Data("five.bin", changed.blocks[4].data)});
    ASSERT_EQ(run.status, 0) << run.err;
    // Comparing the whole file covers the table and its offsets as well as the data of the two
    // blocks.
    EXPECT_EQ(ReadFile(target).value(), changed.Bytes());
    EXPECT_EQ(ReadFile(archive).value(), bytes);
    EXPECT_NE(run.out.find("6 blocks, 2 replaced"), std::string::npos) << run.out;

    // Its own bytes give the same archive again.
    const Outcome same = Cli({"replace", archive, "-o", folder.File("same.cfs"),
                              "3=" + Data("three.bin", description.blocks[2].data)});
    ASSERT_EQ(same.status, 0) << same.err;
    // Block 3 is replaced by the data it already holds, so a rewrite that altered anything besides
    // the block's data would show here.
    EXPECT_EQ(ReadFile(folder.File("same.cfs")).value(), bytes);
}

TEST_F(PutBackTest, RefusalsLeaveTheSourceAndWriteNothing) {
    ArchiveBuilder builder;
    // The blocks are 1 and 2, which share a name, and 3, whose name is unique. The cases below
    // rely on these numbers.
    builder.Add("dup.txt", "one").Add("dup.txt", "two").Add("solo.txt", "three");
    ASSERT_TRUE(builder.WriteTo(archive));
    // The archive was not made by Write, so the bytes ExpectRefused compares with have to be read
    // back.
    bytes = ReadFile(archive).value();
    const std::string data = Data("data.bin", "new bytes");
    ASSERT_TRUE(WriteFile(folder.File("taken.cfs"), "taken"));
    // A symbolic link and a hard link give the source two further names. Comparing path strings
    // would take them for other files.
    ASSERT_EQ(::symlink(archive.c_str(), folder.File("link.cfs").c_str()), 0);
    ASSERT_EQ(::link(archive.c_str(), folder.File("hard.cfs").c_str()), 0);
    // A plain blocking open of a FIFO for reading waits until a writer comes, and none does here;
    // the command has to refuse it without getting stuck.
    ASSERT_TRUE(SpecialFile::Make(SpecialFile::Kind::Fifo, folder.File("fifo")));

    ExpectRefused({"replace", archive, "-o", target, "dup.txt=" + data}, 1,
                  "\"dup.txt\" names 2 blocks (1, 2); give one block number");
    ExpectRefused({"replace", archive, "-o", target, "none.txt=" + data}, 1,
                  "no block is named \"none.txt\"");
    // The star is taken literally: as a pattern it would match all three blocks, but no block
    // bears that name.
    ExpectRefused({"replace", archive, "-o", target, "*.txt=" + data}, 1,
                  "no block is named \"*.txt\"");
    // 4 is one past the last block, the nearest number that must be refused.
    ExpectRefused({"replace", archive, "-o", target, "4=" + data}, 1,
                  "there is no block 4 (the archive lists 3)");
    // The same block given once by number and once by name: the repeat can be seen only after the
    // name has been resolved to 3.
    ExpectRefused({"replace", archive, "-o", target, "3=" + data, "solo.txt=" + data}, 1,
                  "block 3 is given more than once");
    ExpectRefused({"replace", archive, "-o", target, "3=" + folder.File("fifo")}, 1,
                  "it is a FIFO, not an ordinary file");
    ExpectRefused({"replace", archive, "-o", target, "3=" + folder.Path()}, 1, "folder");
    // An argument without an equals sign is a mistake in the command line and ends with 2; the
    // cases around it are well formed, fail on what they refer to and end with 1.
    ExpectRefused({"replace", archive, "-o", target, "3"}, 2, "is not BLOCK=FILE");
    ExpectRefused({"replace", archive, "-o", folder.File("taken.cfs"), "3=" + data}, 1,
                  "already exists; give --overwrite");
    // --overwrite does not help when the target is the source under whatever name: the old archive
    // is still being read while the new one is made.
    for (const std::string& same : {archive, folder.File("link.cfs"), folder.File("hard.cfs")}) {
        ExpectRefused({"replace", archive, "-o", same, "3=" + data, "--overwrite"}, 1,
                      "which the new archive is made from");
    }
    // ExpectRefused compares only names for files other than the source, so the content of the
    // existing target is checked separately.
    EXPECT_EQ(ReadFile(folder.File("taken.cfs")).value(), "taken");

    // The command refused above, now with --overwrite, which shows that the existing file was the
    // only obstacle.
    const Outcome overwrite =
        Cli({"replace", archive, "-o", folder.File("taken.cfs"), "3=" + data, "--overwrite"});
    EXPECT_EQ(overwrite.status, 0) << overwrite.err;
    EXPECT_NE(ReadFile(folder.File("taken.cfs")).value(), "taken");
}

// extract --all --manifest, then pack: the same bytes.
void RoundTrip(const std::string& archive, const TempDir& folder, const std::string& name) {
    // The three paths carry the caller's name, so that several round trips can share one folder
    // without finding each other's files in the way.
    const std::string out = folder.File(name + "-out");
    const std::string manifest = folder.File(name + "-manifest.json");
    const std::string packed = folder.File(name + "-packed.cfs");
    const Outcome extract = Cli({"extract", archive, "--all", "-o", out, "--manifest", manifest});
    ASSERT_EQ(extract.status, 0) << name << ": " << extract.err;
    // No --allow-outside is needed: the manifest lies directly in the folder and the extracted
    // files in a subfolder of it.
    const Outcome pack = Cli({"pack", manifest, "-o", packed});
    ASSERT_EQ(pack.status, 0) << name << ": " << pack.err;
    EXPECT_EQ(ReadFile(packed), ReadFile(archive)) << name;
}

TEST_F(PutBackTest, ExtractWithAManifestThenPackGivesTheSameArchive) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        // Seeds 1 to 6 give archives of 4 to 9 blocks. Each round replaces the source file, which
        // RoundTrip then reads afresh.
        Write(RandomArchive::Make(seed, 3 + static_cast<int>(seed)));
        RoundTrip(archive, folder, "random" + std::to_string(seed));
    }
}

TEST_F(PutBackTest, EveryFuzzSeedThatExtractsPacksToTheSameArchive) {
    std::vector<std::string> packed;
    for (const auto& [name, seed] : ArchiveSeeds()) {
        const std::string path = folder.File(name + ".cfs");
        ASSERT_TRUE(WriteFile(path, seed));
        // A trial run to learn whether the seed loads. It has a folder of its own because
        // RoundTrip extracts again and must not meet these files.
        const Outcome extract = Cli({"extract", path, "--all", "-o", folder.File(name + "-probe")});
        if (extract.status != 0) {
            continue; // the load fails: there is nothing to put back
        }
        RoundTrip(path, folder, name);
        // The names are collected so that a seed that stops loading is missed in the list below
        // and not just passed over by the continue above.
        packed.push_back(name);
    }
    // All but the one cut short and the one whose count runs past its
    // blocks load, the odd records (a negative size, n = 255) among them.
    EXPECT_EQ(packed, (std::vector<std::string>{"plain", "odd-records", "short-entries",
                                                "many-blocks", "large-block"}));
}

TEST_F(PutBackTest, AChangedFilePacksToTheBuildersArchiveWithTheOffsetsMoved) {
    Write(RandomArchive::Make(11, 5));
    // The manifest in a folder of its own, the files elsewhere.
    fs::create_directory(folder.File("meta"));
    const std::string manifest = folder.File("meta/archive.json");
    const Outcome extract =
        Cli({"extract", archive, "--all", "-o", folder.File("files"), "--manifest", manifest});
    ASSERT_EQ(extract.status, 0) << extract.err;
    const auto document = nlohmann::json::parse(ReadFile(manifest).value());
    EXPECT_EQ(document.at("format"), "korvex-manifest");
    EXPECT_EQ(document.at("version"), 1);
    ASSERT_EQ(document.at("blocks").size(), 5u);
    const auto& third = document.at("blocks").at(2);
    // Entries are in block order: index 2 of the array is block 3, whose file is named b2.spr.
    EXPECT_EQ(third.at("block"), 3);
    // The name is relative to the manifest's folder, meta, and not to the working directory, hence
    // the step up.
    EXPECT_EQ(third.at("file"), "../files/b2.spr");
    EXPECT_EQ(third.at("size"), static_cast<int>(description.blocks[2].data.size()));

    RandomArchive changed = description;
    changed.blocks[2].data = std::string(4097, 'c');
    // The manifest is left as it was, with the old size of this block; pack has to take the size
    // from the file and derive the offsets from it.
    ASSERT_TRUE(WriteFile(folder.File("files/b2.spr"), changed.blocks[2].data));
    // The files lie outside the manifest's folder: read only when allowed.
    ExpectRefused({"pack", manifest, "-o", target}, 1,
                  "Cannot read \"../files/b0.spr\" (block 1): it lies outside the folder; the "
                  "files of a manifest must lie in its folder (--allow-outside lifts that).");
    const Outcome pack = Cli({"pack", manifest, "-o", target, "--allow-outside"});
    ASSERT_EQ(pack.status, 0) << pack.err;
    // The new length of block 3 shifts the blocks after it, and the builder's archive shows where
    // they belong.
    EXPECT_EQ(ReadFile(target).value(), changed.Bytes());

    // A missing file, and an existing target, are refused.
    fs::remove(folder.File("files/b0.spr"));
    ExpectRefused({"pack", manifest, "-o", folder.File("other.cfs"), "--allow-outside"}, 1,
                  "b0.spr");
    // The missing file is put back so that the existing target is the one reason left for the next
    // refusal.
    ASSERT_TRUE(WriteFile(folder.File("files/b0.spr"), changed.blocks[0].data));
    ExpectRefused({"pack", manifest, "-o", target, "--allow-outside"}, 1, "already exists");
}

// A manifest names its files; pack reads only those inside the manifest's
// folder: an absolute name, a ".." part or a link leading out is refused
// naming the entry, before anything is written, unless --allow-outside.
TEST_F(PutBackTest, PackReadsOnlyFilesInsideTheManifestsFolder) {
    Write(RandomArchive::Make(9, 3));
    const std::string manifest = folder.File("m/archive.json");
    fs::create_directory(folder.File("m"));
    const Outcome extract =
        Cli({"extract", archive, "--all", "-o", folder.File("m/files"), "--manifest", manifest});
    ASSERT_EQ(extract.status, 0) << extract.err;
    const auto original = nlohmann::json::parse(ReadFile(manifest).value());
    const std::string first = original.at("blocks").at(0).at("file").get<std::string>();
    // Without this the edited names below would prove little: the original entry must lie inside
    // the manifest's folder for the unedited manifest to be accepted.
    ASSERT_EQ(first.rfind("files/", 0), 0u) << first;
    ASSERT_TRUE(WriteFile(folder.File("secret.txt"), "not for the archive"));
    fs::create_directory(folder.File("elsewhere"));
    ASSERT_TRUE(WriteFile(folder.File("elsewhere/x.bin"), "not for the archive either"));
    // A relative link is resolved from the folder that holds it, m/files, so two steps up lead to
    // secret.txt beside m.
    ASSERT_EQ(::symlink("../../secret.txt", folder.File("m/files/out.bin").c_str()), 0);
    ASSERT_EQ(::symlink(folder.File("elsewhere").c_str(), folder.File("m/outdir").c_str()), 0);

    // Absolute names, names that climb and names that pass through a link. For
    // files/../../secret.txt the first .. leads back to m and the second out of it, so looking at
    // the start of the name is not enough; the last two contain no .. at all.
    const std::vector<std::string> outside = {"/etc/hostname",
                                              folder.File("secret.txt"),
                                              "../secret.txt",
                                              "../../../../etc/hostname",
                                              "files/../../secret.txt",
                                              "files/out.bin",
                                              "outdir/x.bin"};
    const std::string edited = folder.File("m/edited.json");
    for (const std::string& name : outside) {
        SCOPED_TRACE(name);
        nlohmann::json changed = original;
        // Only the first entry is changed, which is why the messages name block 1.
        changed["blocks"][0]["file"] = name;
        ASSERT_TRUE(WriteFile(edited, changed.dump(1)));
        ExpectRefused({"pack", edited, "-o", target}, 1,
                      "korvex-cli: Cannot read \"" + name + "\" (block 1): ");
        // Run again because ExpectRefused looks for one message only: the hint at the option and
        // the empty standard output are checked here.
        const Outcome refused = Cli({"pack", edited, "-o", target});
        EXPECT_NE(refused.err.find("--allow-outside"), std::string::npos) << refused.err;
        EXPECT_EQ(refused.out, "");
    }
    // Allowed, the file outside is the block's data.
    nlohmann::json changed = original;
    changed["blocks"][0]["file"] = "../secret.txt";
    ASSERT_TRUE(WriteFile(edited, changed.dump(1)));
    const Outcome allowed = Cli({"pack", edited, "-o", target, "--allow-outside"});
    ASSERT_EQ(allowed.status, 0) << allowed.err;
    RandomArchive expected = description;
    // The block takes the 19 bytes of secret.txt, whatever size the manifest still states for it.
    expected.blocks[0].data = "not for the archive";
    EXPECT_EQ(ReadFile(target).value(), expected.Bytes());
    // The manifest as written packs without it.
    const Outcome plain = Cli({"pack", manifest, "-o", folder.File("plain.cfs")});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(ReadFile(folder.File("plain.cfs")).value(), bytes);
}

// pack holds one block's file open at a time: 100,000 blocks pack under an
// open-file limit of 256, and the archive is the one extracted.
TEST_F(PutBackTest, PackOfManyMoreBlocksThanTheOpenFileLimitSucceeds) {
    // Builds the archive twice over from one rule, before and after the change: block i holds the
    // digits of i * 7, except number 50000, whose content is the argument.
    const auto make = [](const std::string& changed) {
        ArchiveBuilder builder;
        for (int i = 0; i < 100000; ++i) {
            builder.Add("f" + std::to_string(i) + ".txt",
                        i == 50000 ? changed : std::to_string(i * 7));
        }
        return builder;
    };
    // 350000 is 50000 * 7, so the first archive follows the rule throughout.
    ASSERT_TRUE(make("350000").WriteTo(archive));
    const std::string manifest = folder.File("archive.json");
    const Outcome extract =
        Cli({"extract", archive, "--all", "-o", folder.File("files"), "--manifest", manifest});
    ASSERT_EQ(extract.status, 0) << extract.err;
    // One file changed, so that the offsets after it move.
    const std::string longer = "a longer block than before";
    // The block grows from 6 to 26 bytes, which moves each later block by 20.
    ASSERT_TRUE(WriteFile(folder.File("files/f50000.txt"), longer));

    const CliChild::Result packed = CliChild::Run({"pack", manifest, "-o", target}, [] {
        // Soft and hard limit are both set: with the hard one at 256 too, an unprivileged program
        // cannot raise its own limit again.
        const rlimit limit{256, 256};
        ::setrlimit(RLIMIT_NOFILE, &limit);
    });
    ASSERT_TRUE(packed.exited);
    ASSERT_EQ(packed.status, 0) << packed.err;
    EXPECT_NE(packed.out.find("100000 blocks"), std::string::npos) << packed.out;
    ASSERT_TRUE(make(longer).WriteTo(folder.File("expected.cfs")));
    // EXPECT_TRUE on the comparison, since EXPECT_EQ would print both archives when they differ.
    EXPECT_TRUE(ReadFile(target).value() == ReadFile(folder.File("expected.cfs")).value())
        << "the archive with the one block changed, byte for byte";
}

// Every number of a manifest must be a whole number in its field's range:
// one that would wrap, a fraction or one too large for any type is refused
// naming the field, and a very long number is not repeated in full.
TEST_F(PutBackTest, AManifestNumberOutsideItsFieldIsRefusedNamingTheField) {
    Write(RandomArchive::Make(5, 3));
    const std::string manifest = folder.File("archive.json");
    const Outcome extract =
        Cli({"extract", archive, "--all", "-o", folder.File("files"), "--manifest", manifest});
    ASSERT_EQ(extract.status, 0) << extract.err;
    const auto original = nlohmann::json::parse(ReadFile(manifest).value());
    // Held in 64 bits so that 2^32 can be added below without overflow.
    const int64_t size = original.at("blocks").at(1).at("size").get<int64_t>();
    const int64_t offset = original.at("blocks").at(1).at("header_offset").get<int64_t>();
    const std::string huge(100000, '7');

    struct Case {
        // An index into the array, counted from 0, while the messages count from 1: "1" here is
        // block 2 there.
        const char* block; // "" for the document's own field
        const char* field;
        // Kept as text because a JSON value would not preserve the spelling, least of all that of
        // 100,000 digits.
        std::string number; // as the manifest spells it
        std::string message;
    };
    // Several values would pass if they were merely converted: 4294967297 is 2^32 + 1 and wraps to
    // 1 in 32 bits, 1.7 is cut to 1, and a size or offset raised by 2^32 wraps back to the right
    // one.
    const std::vector<Case> cases = {
        {"", "version", "4294967297", "its version 4294967297 is not 1"},
        {"", "version", "1.7", "its version 1.7 is not 1"},
        {"0", "block", "4294967297",
         "\"block\" of block 1 is 4294967297, not a whole number from 1 to 2147483647"},
        {"1", "size", std::to_string(size + (int64_t{1} << 32)),
         "\"size\" of block 2 is " + std::to_string(size + (int64_t{1} << 32)) +
             ", not a whole number from -2147483648 to 2147483647"},
        {"1", "size", std::to_string(size) + ".9",
         "\"size\" of block 2 is " + std::to_string(size) + ".9, not a whole number"},
        {"1", "header_offset", std::to_string(offset + (int64_t{1} << 32)),
         "\"header_offset\" of block 2 is " + std::to_string(offset + (int64_t{1} << 32))},
        {"", "archive_size", "1e30", "\"archive_size\" is 1e+30, not a whole number"},
        {"", "archive_size", "-1", "\"archive_size\" is -1, not a whole number from 0"},
        {"", "archive_size", huge,
         "\"archive_size\" is " + huge.substr(0, 24) +
             "... (100000 characters), which is too large"},
    };
    for (const Case& c : cases) {
        // Cut to 30 characters, or the huge number would fill the trace.
        SCOPED_TRACE(std::string(c.field) + " = " + c.number.substr(0, 30));
        nlohmann::json changed = original;
        nlohmann::json& holder =
            std::string(c.block).empty() ? changed : changed["blocks"][std::stoi(c.block)];
        holder[c.field] = "@number@";
        std::string text = changed.dump(1);
        // The placeholder is replaced together with its quotes, 8 characters and 2, which leaves a
        // bare number in the text.
        text.replace(text.find("\"@number@\""), 10, c.number);
        const std::string edited = folder.File("edited.json");
        ASSERT_TRUE(WriteFile(edited, text));
        ExpectRefused({"pack", edited, "-o", target}, 1, c.message);
        const Outcome run = Cli({"pack", edited, "-o", target});
        // With 100,000 digits in the input, staying below 400 characters shows that the message
        // repeats only the beginning.
        EXPECT_LT(run.err.size(), 400u) << "the number is cut";
        EXPECT_EQ(run.err.rfind("korvex-cli: ", 0), 0u) << run.err;
    }
    // The manifest as written still packs.
    const Outcome pack = Cli({"pack", manifest, "-o", target});
    EXPECT_EQ(pack.status, 0) << pack.err;
}

TEST_F(PutBackTest, AManifestIsNotWrittenForAnIncompleteExtractionOrAnOddArchive) {
    Write(RandomArchive::Make(3, 4));
    const std::string out = folder.File("out");
    fs::create_directory(out);
    // b1.txt is the name of a block in this archive, so extraction meets a file it does not
    // overwrite and remains incomplete.
    ASSERT_TRUE(WriteFile(out + "/b1.txt", "in the way"));
    const Outcome skipped =
        Cli({"extract", archive, "--all", "-o", out, "--manifest", folder.File("m.json")});
    EXPECT_EQ(skipped.status, 1);
    EXPECT_NE(skipped.err.find("The manifest was not written"), std::string::npos) << skipped.err;
    // A manifest written now would list a file that does not hold the block's data, and packing it
    // would give another archive.
    EXPECT_FALSE(fs::exists(folder.File("m.json")));

    ArchiveBuilder shared;
    shared.Add("a.txt", "first").Add("b.txt", "second");
    // With two blocks the sum is 125, where block 1's header begins, so both table entries lead to
    // the same place.
    shared.LastBlock().offsetOverride = 37 + 2 * 44; // block 1's header again
    ASSERT_TRUE(shared.WriteTo(archive));
    bytes = ReadFile(archive).value();
    ExpectRefused({"extract", archive, "--all", "-o", folder.File("odd"), "--manifest",
                   folder.File("m.json")},
                  1, "overlaps another block");
    // Asking for a manifest of a single block is a mistake in the command line, hence 2 and not 1.
    ExpectRefused(
        {"extract", archive, "1", "-o", folder.File("odd"), "--manifest", folder.File("m.json")}, 2,
        "--all");
}

TEST_F(PutBackTest, ReplaceShowsTheProgressLineOnATerminal) {
    Write(RandomArchive::Make(5, 4));
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.Ok());
    CliProcess process({"replace", archive, "-o", target, "1=" + Data("one.bin", "1")},
                       terminal.Slave());
    const Outcome run = process.Wait();
    // Drained after the program has ended, so that its last output, the erasing of the line, is
    // included.
    const std::string shown = terminal.Drain();
    EXPECT_EQ(run.status, 0) << shown;
    EXPECT_NE(shown.find("% ["), std::string::npos) << shown;
    EXPECT_NE(shown.find("B/s"), std::string::npos) << shown;
    EXPECT_NE(shown.find("new.cfs"), std::string::npos) << shown;
    // A carriage return followed by the terminal sequence that clears to the end of the line.
    EXPECT_NE(shown.find("\r\x1b[K"), std::string::npos) << "the line is erased at the end";
}

TEST_F(PutBackTest, CtrlCWhileWritingExitsWith130AndLeavesNothing) {
    ArchiveBuilder builder;
    builder.Add("small.txt", "small");
    ArchiveBuilder::Block large;
    large.name = "large.smk";
    // 768 MiB that have to be copied although only the small block is replaced, which gives the
    // signal time to arrive during the writing.
    large.generatedSize = 768LL << 20;
    builder.Add(large);
    ASSERT_TRUE(builder.WriteTo(archive));
    const std::string data = Data("data.bin", "other bytes");
    const std::set<std::string> before = Listing(folder.Path());

    CliProcess process({"replace", archive, "-o", target, "1=" + data});
    // Wait until the new archive is open in the program: a descriptor on a
    // file in the folder that is neither the archive nor the data (named or
    // unnamed, its link names the folder).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const std::string descriptors = "/proc/" + std::to_string(process.Pid()) + "/fd";
    bool started = false;
    while (!started && std::chrono::steady_clock::now() < deadline) {
        // With an error code a failure to open the listing just ends this pass, and the outer loop
        // tries again until the deadline.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(descriptors, ec)) {
            std::error_code linkError;
            const std::string link = fs::read_symlink(entry.path(), linkError).string();
            // A descriptor may be closed between the listing and this read, so a failed link is
            // skipped. The slash in the prefix keeps out the folder itself and neighbours whose
            // names begin alike.
            if (!linkError && link.rfind(folder.Path() + "/", 0) == 0 && link != archive &&
                link != data) {
                started = true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(started) << "the new archive was never begun";
    ASSERT_EQ(::kill(process.Pid(), SIGINT), 0);
    const Outcome run = process.Wait();
    // The signal can still come too late on a fast machine; that run proves nothing either way and
    // is skipped.
    if (run.status == 0) {
        GTEST_SKIP() << "the rewrite finished before the signal came";
    }
    // 130 is 128 plus 2, the number of SIGINT, as shells report it.
    EXPECT_EQ(run.status, 130) << run.err;
    EXPECT_NE(run.err.find("aborted by user"), std::string::npos) << run.err;
    // Neither the target nor a temporary file beside it may remain.
    EXPECT_EQ(Listing(folder.Path()), before);
}

} // namespace
} // namespace korvex::test
