// korvex-cli for scripts: list --json streamed and --jsonl, the selection
// list and extract share, extract --dry-run, and info.
#include "CliProcess.h"

#include "ArchiveBuilder.h"
#include "FileBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

namespace korvex::test {
namespace {

namespace fs = std::filesystem;
using Outcome = CliProcess::Result;

// A folder that cannot be opened gives an empty set, because the error code makes the iterator
// start at its end. A selection that chooses nothing can thus be compared whether or not the
// folder was made.
std::set<std::string> Listing(const std::string& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The peak resident size of korvex-cli run with arguments, in KiB, measured
// in a child of its own so that no other run counts.
long PeakKiB(const std::vector<std::string>& arguments) {
    int report[2];
    if (::pipe(report) != 0) {
        return -1;
    }
    // The fork gives the measurement a process whose record of finished children starts empty. The
    // peak travels back through the pipe, since the child's memory is not shared with the test.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        // Under AddressSanitizer freed memory waits in a quarantine, which
        // would count as held.
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string options = std::string(asan != nullptr ? asan : "") +
                                    ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
        ::setenv("ASAN_OPTIONS", options.c_str(), 1);
        // RUSAGE_CHILDREN covers only children that have ended and been waited for, so the usage
        // is read after the run.
        CliProcess::Run(arguments);
        rusage usage{};
        ::getrusage(RUSAGE_CHILDREN, &usage);
        const long peak = usage.ru_maxrss;
        // One long fits in the pipe's buffer, so the child can write it and exit before the parent
        // reads.
        [[maybe_unused]] const ssize_t written = ::write(report[1], &peak, sizeof peak);
        ::_exit(0);
    }
    ::close(report[1]);
    long peak = -1;
    // With the parent's own write end closed, a child that dies without reporting makes this read
    // return 0 instead of blocking, and the result becomes -1.
    if (::read(report[0], &peak, sizeof peak) != static_cast<ssize_t>(sizeof peak)) {
        peak = -1;
    }
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return peak;
}

// Each test writes its archive to one path and runs the program on it. A second Write replaces the
// archive for the commands that follow.
class ScriptingTest : public ::testing::Test {
protected:
    void Write(const ArchiveBuilder& builder) { ASSERT_TRUE(builder.WriteTo(archive, &layout)); }

    // The block numbers list --jsonl gives for a selection.
    std::vector<int> Listed(const std::vector<std::string>& selection, int& status) {
        std::vector<std::string> arguments = {"list", archive, "--jsonl"};
        // The selection may hold options such as -i as well as names and numbers, so it is
        // appended word by word, just as for extract.
        arguments.insert(arguments.end(), selection.begin(), selection.end());
        const Outcome run = Cli(arguments);
        status = run.status;
        std::vector<int> blocks;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) {
            // Text that is not JSON, or an object without a whole number under "block", throws
            // here and so fails the test.
            blocks.push_back(nlohmann::json::parse(line)["block"].get<int>());
        }
        return blocks;
    }

    // Must stay declared before archive, whose initializer calls dir.File; members are initialized
    // in the order of declaration.
    TempDir dir;
    std::string archive = dir.File("game.cfs");
    ArchiveBuilder::Layout layout;
};

TEST_F(ScriptingTest, ListJsonIsOneDumpByteForByteAndJsonLinesHoldTheSameObjects) {
    // The names hold what JSON has to escape or convert: a byte that is not UTF-8 by itself,
    // quotes, a backslash, control characters and a line break. One name is empty.
    ArchiveBuilder builder;
    builder.Add("MUSIC.AUD", "mmm")
        .Add("caf\xe9 \"q\"\\.txt", "x")
        .Add("", "")
        .Add("c\x01\x1f\x7f\t\b\f\r.bin", "c")
        .Add("nl\n.pal", "p");
    builder.LastBlock().endOverride = 10;
    Write(builder);

    const Outcome json = Cli({"list", archive, "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    // The ordered type keeps the keys as they came. The plain json type sorts them, and dumping it
    // again could then differ from the output merely in key order.
    const auto parsed = nlohmann::ordered_json::parse(json.out);
    EXPECT_EQ(json.out, parsed.dump(2) + "\n") << "what one dump of the array gives";
    ASSERT_EQ(parsed.size(), 5u);

    const Outcome lines = Cli({"list", archive, "--jsonl"});
    ASSERT_EQ(lines.status, 0) << lines.err;
    std::istringstream stream(lines.out);
    std::size_t count = 0;
    // A raw line break from the name "nl\n.pal" would split its object over two lines, so this
    // comparison also shows that it is escaped. The bound is checked first because indexing a
    // const array past its end is undefined.
    for (std::string line; std::getline(stream, line); ++count) {
        ASSERT_LT(count, parsed.size());
        EXPECT_EQ(line, parsed[count].dump()) << "one compact object a line";
    }
    EXPECT_EQ(count, parsed.size());

    // Block numbers start at 1, so block 2 is parsed[1].
    const Outcome one = Cli({"list", archive, "--json", "2"});
    EXPECT_EQ(
        one.out, "[\n" + [&] {
            // Inside an array each line of the object stands two spaces deeper: "{", "  \"k\": 1",
            // "}" become "  {", "    \"k\": 1", "  }". Line breaks within strings are escaped in
            // the dump, so each '\n' found here is one of layout.
            std::string element = parsed[1].dump(2);
            std::string indented = "  ";
            for (const char c : element) {
                indented += c;
                if (c == '\n') {
                    indented += "  ";
                }
            }
            return indented;
        }() + "\n]\n");

    // With no blocks, --json still has to give a valid document, the empty array, while --jsonl
    // gives no lines at all. Asking for both forms is a usage error with status 2.
    Write(ArchiveBuilder());
    EXPECT_EQ(Cli({"list", archive, "--json"}).out, "[]\n");
    EXPECT_EQ(Cli({"list", archive, "--jsonl"}).out, "");
    EXPECT_EQ(Cli({"list", archive, "--json", "--jsonl"}).status, 2);
}

TEST_F(ScriptingTest, ListJsonNeedsNoMoreMemoryThanTheTableForManyBlocks) {
    ArchiveBuilder builder;
    for (int i = 0; i < 100000; ++i) {
        builder.Add("block" + std::to_string(i) + ".spr", "d");
    }
    Write(builder);
    // The table run reads the same archive, so it serves as the baseline for what loading 100,000
    // blocks costs. The JSON forms may add at most 8 * 1024 KiB, which is 8 MiB, to it.
    const long table = PeakKiB({"list", archive});
    const long json = PeakKiB({"list", archive, "--json"});
    const long lines = PeakKiB({"list", archive, "--jsonl"});
    ASSERT_GT(table, 0);
    // Held in full, 100,000 objects and their text take well over 30 MiB.
    EXPECT_LT(json, table + 8 * 1024) << "KiB: table " << table << ", json " << json;
    EXPECT_LT(lines, table + 8 * 1024) << "KiB: table " << table << ", jsonl " << lines;
}

TEST_F(ScriptingTest, ListAndExtractChooseTheSameBlocks) {
    Write(ArchiveBuilder()
              .Add("MUSIC.AUD", "1")
              .Add("music.aud", "2")
              .Add("1997", "3")
              .Add("caf\xc9.txt", "4") // CAFÉ.TXT in Windows-1252, as É
              .Add("[x].spr", "5")
              .Add("two.spr", "6"));
    struct Case {
        std::vector<std::string> selection;
        std::vector<int> blocks;
        int status;
    };
    // The expected blocks are in archive order and without repeats: "6", "*.spr" and "2" give 2,
    // 5, 6, though 6 is chosen twice. A word that matches nothing makes the status 1, but the
    // blocks the other words match are still listed and extracted. Brackets are literal, and
    // without -i case counts, for é and É too.
    const std::vector<Case> cases = {
        {{"*.aud"}, {2}, 0},
        {{"-i", "*.aud"}, {1, 2}, 0},
        {{"--ignore-case", "MUSIC.aud"}, {1, 2}, 0},
        {{"MUSIC.AUD"}, {1}, 0},
        {{"1997"}, {}, 1}, // digits only: a block number, and there is no block 1997
        {{"--name", "1997"}, {3}, 0},
        {{"--name", "19*"}, {3}, 0},
        {{"-i", "caf\xc3\xa9*"}, {4}, 0},
        {{"caf\xc3\xa9*"}, {}, 1},
        {{"[x].spr"}, {5}, 0},
        {{"6", "*.spr", "2"}, {2, 5, 6}, 0},
        {{"two.spr", "nothing"}, {6}, 1},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& word : c.selection) {
            shown += word + " ";
        }
        SCOPED_TRACE(shown);
        int status = -1;
        EXPECT_EQ(Listed(c.selection, status), c.blocks);
        EXPECT_EQ(status, c.status);

        // c refers to the element inside the vector, so the pointer difference is the case's
        // index, giving out0, out1 and so on. A folder for each case keeps files of earlier cases
        // out of the listing.
        const std::string folder = dir.File("out" + std::to_string(&c - cases.data()));
        std::vector<std::string> arguments = {"extract", archive, "-o", folder};
        arguments.insert(arguments.end(), c.selection.begin(), c.selection.end());
        const Outcome extracted = Cli(arguments);
        EXPECT_EQ(extracted.status, c.status) << extracted.err;
        std::set<std::string> expected;
        for (const int block : c.blocks) {
            // The names come from list itself, asked for one block at a time by number, so the
            // files are checked against what list shows. The names in this archive all differ, so
            // the set loses none.
            const Outcome name = Cli({"list", archive, std::to_string(block), "--jsonl"});
            expected.insert(nlohmann::json::parse(name.out)["name"].get<std::string>());
        }
        EXPECT_EQ(Listing(folder), expected);
    }
}

TEST_F(ScriptingTest, DryRunTellsWhatARealRunDoesAndWritesNothing) {
    // Blocks 1 and 3 share a name. The dry run has to remember the names it has planned, since no
    // file a.aud exists yet when it gives block 3 the name "a (2).aud".
    Write(ArchiveBuilder().Add("a.aud", "first").Add("b.spr", "second").Add("a.aud", "third"));
    const std::string output = dir.File("out");

    Outcome run = Cli({"extract", archive, "--all", "-o", output, "--dry-run"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "would make the folder " + output + "\n" +
                           "would write block 1 (5 bytes) to " + output + "/a.aud\n" +
                           "would write block 2 (6 bytes) to " + output + "/b.spr\n" +
                           "would write block 3 (5 bytes) to " + output + "/a (2).aud\n" +
                           "Dry run: 3 would be written, 0 skipped; nothing was written.\n");
    EXPECT_FALSE(fs::exists(output));

    fs::create_directory(output);
    ASSERT_TRUE(WriteFile(output + "/a.aud", "old"));
    // Without an overwrite option an existing file is skipped. Block 3 still gets "a (2).aud",
    // although block 1, which has the same name, is not written.
    run = Cli({"extract", archive, "a.aud", "-o", output, "-n"});
    EXPECT_EQ(run.out, "would skip block 1 (5 bytes): " + output + "/a.aud exists\n" +
                           "would write block 3 (5 bytes) to " + output + "/a (2).aud\n" +
                           "Dry run: 1 would be written, 1 skipped; nothing was written.\n");
    run = Cli({"extract", archive, "1", "-o", output, "-n", "--overwrite=always"});
    EXPECT_EQ(run.out, "would replace " + output + "/a.aud with block 1 (5 bytes)\n" +
                           "Dry run: 1 would be written, 0 skipped; nothing was written.\n");
    run = Cli({"extract", archive, "1", "-o", output, "-n", "--overwrite=rename"});
    EXPECT_EQ(run.out, "would write block 1 (5 bytes) to " + output +
                           "/a (2).aud (a.aud exists)\n" +
                           "Dry run: 1 would be written, 0 skipped; nothing was written.\n");
    // Checked after dry runs that would skip, replace and rename: the folder and the old file's
    // content must be unchanged.
    EXPECT_EQ(Listing(output), (std::set<std::string>{"a.aud"}));
    EXPECT_EQ(ReadFile(output + "/a.aud").value(), "old");

    // The real run writes where the dry run said.
    EXPECT_EQ(Cli({"extract", archive, "1", "-o", output, "--overwrite=rename"}).status, 0);
    EXPECT_EQ(ReadFile(output + "/a (2).aud").value_or(""), "first");
}

TEST_F(ScriptingTest, InfoTellsTheSizesAndEveryKindOfProblem) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"MUSIC.AUD", std::string(1000, 'm')}, // 1
        {"share.spr", std::string(300, 's')},  // 2
        {"same.spr", std::string(300, 'x')},   // 3: pointed at 2's header, so at its data
        {"empty.udf", ""},                     // 4
        {"neg.pal", "negative"},               // 5: its end before its start
        {"MUSIC.AUD", "again"},                // 6
        {"a/b.txt", "t"},                      // 7
        {"a_b.txt", "u"},                      // 8: the same file name as 7
        {"far.smk", "far"}};                   // 9: its end past the archive's
    auto make = [&rows] {
        ArchiveBuilder builder;
        for (const auto& [name, data] : rows) {
            builder.Add(name, data);
        }
        return builder;
    };
    // A first build without overrides tells where the headers lie and how large the archive is.
    // The second build adds the same rows and uses those figures to damage blocks 3, 5 and 9.
    ArchiveBuilder::Layout plain;
    make().Build(&plain);
    ArchiveBuilder builder;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        builder.Add(rows[i].first, rows[i].second);
        if (i == 2) {
            // headerOffsets counts from 0, so index 1 is block 2, and i == 2 is block 3.
            builder.LastBlock().offsetOverride = static_cast<int32_t>(plain.headerOffsets[1]);
        } else if (i == 4) {
            builder.LastBlock().endOverride = 40;
        } else if (i == 8) {
            builder.LastBlock().endOverride = static_cast<int32_t>(plain.size + 5000);
        }
    }
    Write(builder);

    const Outcome run = Cli({"info", archive, "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto info = nlohmann::ordered_json::parse(run.out);
    EXPECT_EQ(info["blocks"], 9);
    EXPECT_EQ(info["file_size"], static_cast<int64_t>(fs::file_size(archive)));
    int64_t sizes = 0;
    for (const auto& block : nlohmann::json::parse(Cli({"list", archive, "--json"}).out)) {
        // A block that ends before it starts has a negative size, which counts as 0 in the total.
        // Data shared by two blocks counts once for each.
        sizes += std::max<int64_t>(block["size"].get<int64_t>(), 0);
    }
    EXPECT_EQ(info["data_bytes"], sizes);

    // Problems are expected in this order of kinds, with one entry for each group of clashing
    // names. Blocks 7 and 8 clash although their stored names differ, because "a/b.txt" is written
    // as "a_b.txt".
    const std::vector<std::pair<std::string, std::vector<int>>> expected = {
        {"past_end", {9}},      {"overlap", {2, 3}},        {"zero_size", {4}},
        {"negative_size", {5}}, {"duplicate_name", {1, 6}}, {"duplicate_name", {7, 8}}};
    // Has to stop the test on a mismatch, since the indexes below rely on this count.
    ASSERT_EQ(info["problems"].size(), expected.size()) << run.out;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& problem = info["problems"][i];
        EXPECT_EQ(problem["kind"], expected[i].first);
        EXPECT_EQ(problem["blocks"].get<std::vector<int>>(), expected[i].second)
            << expected[i].first;
        EXPECT_FALSE(problem["text"].get<std::string>().empty());
    }
    // Entry 1 is the overlap: blocks 2 and 3 each write the same 300 bytes, so 600 are written but
    // only 300 of the archive are covered.
    EXPECT_EQ(info["problems"][1]["written_bytes"], 600) << "what --all writes for 2 and 3";
    EXPECT_EQ(info["problems"][1]["covered_bytes"], 300);
    EXPECT_NE(info["problems"][5]["text"].get<std::string>().find("\"a_b (2).txt\""),
              std::string::npos)
        << "the names --all gives";

    const Outcome text = Cli({"info", archive});
    EXPECT_EQ(text.status, 0);
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the text.
    EXPECT_EQ(text.out.rfind("Blocks:       9\n", 0), 0u) << text.out;
    for (const auto& problem : info["problems"]) {
        const std::string line =
            "  " + problem["kind"].get<std::string>() + ": " + problem["text"].get<std::string>();
        EXPECT_NE(text.out.find(line + "\n"), std::string::npos) << line;
    }

    Write(ArchiveBuilder().Add("a.txt", "alpha"));
    const auto clean = nlohmann::json::parse(Cli({"info", archive, "--json"}).out);
    EXPECT_TRUE(clean["problems"].empty());
    EXPECT_EQ(clean["data_bytes"], 5);
    // An archive that cannot be opened leaves standard output empty, so a script reading it gets
    // no partial result; the message goes to the error stream.
    const Outcome missing = Cli({"info", dir.File("missing.cfs")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err, "");
}

} // namespace
} // namespace korvex::test
