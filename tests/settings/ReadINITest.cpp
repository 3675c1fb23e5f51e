/*
 * Checks ReadINI from the first start, when it writes a default file, through the rules for lines
 * and keys, to the failures that stop start-up. The tests prepare what stands at the fixture's
 * path, call Read and examine the returned Outcome: whether the settings are ready, their values,
 * and the messages handed to the callback. A failed read must give exactly one message. Several
 * tests also look at the disk afterwards, since an existing file, folder or link has to stay as it
 * was. The last test calls DefaultSettings::Write directly, to reach a state that ReadINI's
 * existence test would otherwise hide.
 */
#include "settings/ReadINI.h"
#include "settings/DefaultSettings.h"

#include "ArchiveBuilder.h"
#include "FileBytes.h"
#include "SpecialFile.h"
#include "TempDir.h"
#include "TimedChild.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace korvex {
namespace {

using test::TempDir;

// A literal separate from DefaultSettings, so any change in what that writes makes the byte
// comparisons fail. The line ends are CR LF, the last line's included.
const std::string DefaultFile = "; Korvex v1.1\r\n"
                                "; by Tavrin\r\n"
                                "; July 2002\r\n"
                                "\r\n"
                                "[paths]\r\n"
                                "path1=d:\\data\\disk1.cfs\r\n"
                                "path2=d:\\data\\disk2.cfs\r\n"
                                "outputdir=c:\\\r\n"
                                "\r\n"
                                "[memory]\r\n"
                                "buffer=2048\r\n";

// Begins with the line break that ends the description, so a full message is head, description and
// this, with nothing between them.
const std::string Tail = "\nRemove the file and run this executable again to re-generate it.";

// The tests look at settings only once ready has been found true; after a failure just the
// messages count.
struct Outcome {
    bool ready = false;
    Settings settings;
    std::vector<std::string> messages;
};

// The callback stores a copy of each text in order, so a test can check how many messages came as
// well as their wording.
Outcome Read(const std::string& path, const std::string& folder) {
    Outcome outcome;
    outcome.ready = ReadINI(path, folder, outcome.settings,
                            [&](const std::string& text) { outcome.messages.push_back(text); });
    return outcome;
}

class ReadINITest : public ::testing::Test {
protected:
    TempDir dir;
    // Depends on dir and therefore has to be declared after it.
    std::string path = SettingsPath(dir.Path());

    Outcome ReadContent(const std::string& content) {
        // EXPECT and not ASSERT, because a failing ASSERT executes a plain return, which does not
        // compile in a function that returns an Outcome.
        EXPECT_TRUE(WriteFile(path, content));
        return Read(path, dir.Path());
    }
};

TEST_F(ReadINITest, PathIsTheProgramFolderJoinedWithTheFileName) {
    EXPECT_EQ(SettingsPath("/opt/korvex"), "/opt/korvex/korvex.ini");
    EXPECT_EQ(path, dir.Path() + "/korvex.ini");
}

TEST_F(ReadINITest, MissingFileIsWrittenWithTheElevenDefaultLines) {
    const Outcome first = Read(path, dir.Path());
    ASSERT_TRUE(first.ready);
    EXPECT_TRUE(first.messages.empty());
    EXPECT_EQ(ReadFile(path), DefaultFile);
    EXPECT_EQ(first.settings.ArchivePaths,
              (std::vector<std::string>{"d:\\data\\disk1.cfs", "d:\\data\\disk2.cfs"}));
    // Upper case, although the file just written says "c:\": on the first start the output folder
    // does not come from that line.
    EXPECT_EQ(first.settings.OutputDir, "C:\\");
    EXPECT_EQ(first.settings.BufferSize, 2048);

    // The next start reads the file it wrote: the output folder now comes
    // from line 8, in lower case.
    const Outcome second = Read(path, dir.Path());
    ASSERT_TRUE(second.ready);
    EXPECT_EQ(second.settings.ArchivePaths, first.settings.ArchivePaths);
    EXPECT_EQ(second.settings.OutputDir, "c:\\");
    EXPECT_EQ(second.settings.BufferSize, 2048);
    EXPECT_EQ(ReadFile(path), DefaultFile) << "an existing file is never changed";
}

struct LineCase {
    const char* what;
    std::string content;
    std::vector<std::string> paths;
    // The temporary folder's path is not known when the table is built, so the row leaves it open
    // and the test fills it in with value_or.
    std::optional<std::string> outputDir; // std::nullopt: the program's folder
    int32_t buffer;
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.what;
}

// Joins the plain fixture with WithParamInterface; TestWithParam would bring in a second
// ::testing::Test base.
class SettingsLines : public ReadINITest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(SettingsLines, AreReadByTheLineAndKeyRules) {
    const LineCase& c = GetParam();
    const Outcome outcome = ReadContent(c.content);
    // Prints the read's own message on failure, guarded because the list may be empty.
    ASSERT_TRUE(outcome.ready) << (outcome.messages.empty() ? "" : outcome.messages[0]);
    EXPECT_TRUE(outcome.messages.empty());
    EXPECT_EQ(outcome.settings.ArchivePaths, c.paths);
    EXPECT_EQ(outcome.settings.OutputDir, c.outputDir.value_or(dir.Path()));
    EXPECT_EQ(outcome.settings.BufferSize, c.buffer);
}

// A key is compared with its blanks: "buffer " is not buffer, so 2048 stays, while "path1 " still
// begins with path and its value keeps the leading blank. The row with NUL bytes passes the length
// 22, 11 bytes for each of its two lines, because the literal would otherwise end at the first
// NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsLines,
    ::testing::Values(
        LineCase{"empty file", "", {}, std::nullopt, 2048},
        LineCase{"capitalised keys are other keys",
                 "Path1=a\r\nOutputdir=b\r\nBUFFER=5\r\n",
                 {},
                 std::nullopt,
                 2048},
        LineCase{"blanks around = stay in key and value",
                 "path1 = d:\\x.cfs\r\noutputdir = c:\\out\r\nbuffer = 5\r\n",
                 {" d:\\x.cfs"},
                 std::nullopt,
                 2048},
        LineCase{"entries numbered by file order",
                 "path9=a\r\npath1=b\r\n",
                 {"a", "b"},
                 std::nullopt,
                 2048},
        LineCase{
            "a second = skips the line", "path1=a=b\r\npath2=c\r\n", {"c"}, std::nullopt, 2048},
        LineCase{"empty value appends an empty entry", "path1=\r\n", {""}, std::nullopt, 2048},
        LineCase{"comment only in the first column",
                 ";path1=x\r\n ;path1=y\r\n",
                 {},
                 std::nullopt,
                 2048},
        LineCase{"sections carry no meaning",
                 "path0=top\r\n[memory]\r\npath1=m\r\n[paths]\r\npath2=p\r\n[other]\r\n",
                 {"top", "m", "p"},
                 std::nullopt,
                 2048},
        LineCase{"any key beginning with path",
                 "path=a\r\npathology=b\r\npat=c\r\n",
                 {"a", "b"},
                 std::nullopt,
                 2048},
        LineCase{"last outputdir counts", "outputdir=a\r\noutputdir=b\r\n", {}, "b", 2048},
        LineCase{"last outputdir empty gives the program folder",
                 "outputdir=a\r\noutputdir=\r\n",
                 {},
                 std::nullopt,
                 2048},
        LineCase{"last buffer counts", "buffer=10\r\nbuffer=20\r\n", {}, std::nullopt, 20},
        LineCase{"CR alone ends a line", "path1=a\rpath2=b\routputdir=o\r", {"a", "b"}, "o", 2048},
        LineCase{"LF alone ends a line", "path1=a\npath2=b\n", {"a", "b"}, std::nullopt, 2048},
        LineCase{"last line without an end", "path1=a\r\npath2=b", {"a", "b"}, std::nullopt, 2048},
        LineCase{"empty lines between", "\r\n\r\n\r\npath1=a\r\n\r\n", {"a"}, std::nullopt, 2048},
        LineCase{"NUL bytes are characters",
                 std::string("path1=a\0b\r\nbuffer=7\0\r\n", 22),
                 {std::string("a\0b", 3)},
                 std::nullopt,
                 7},
        LineCase{"negative buffer stays", "buffer=-1\r\n", {}, std::nullopt, -1}),
    [](const ::testing::TestParamInfo<LineCase>& info) {
        // GoogleTest accepts only letters, digits and underscores here, and names must differ
        // within the suite. "blanks around = stay in key and value" becomes
        // "blanks_around___stay_in_key_and_value".
        std::string name;
        for (const char c : std::string(info.param.what)) {
            // The cast matters because std::isalnum is undefined for a negative char.
            name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
        }
        return name;
    });

TEST_F(ReadINITest, TenMebibyteLinesAreRead) {
    const std::string longValue(10 * 1024 * 1024, 'x');
    // One long line is a comment and the other a path, so both skipping a line and keeping its
    // value are tried at this length.
    const Outcome outcome = ReadContent(";" + longValue + "\r\npath1=" + longValue + "\r\n");
    ASSERT_TRUE(outcome.ready);
    ASSERT_EQ(outcome.settings.ArchivePaths.size(), 1u);
    EXPECT_EQ(outcome.settings.ArchivePaths[0], longValue);
}

// PathLines(1) gives "path1=archive1.cfs\r\n"; the number in the value lets a test tell which
// entry it got.
std::string PathLines(int count) {
    std::string content;
    for (int i = 1; i <= count; ++i) {
        content += "path" + std::to_string(i) + "=archive" + std::to_string(i) + ".cfs\r\n";
    }
    return content;
}

TEST_F(ReadINITest, TwoHundredFiftyFivePathKeysLoad) {
    const Outcome outcome = ReadContent(PathLines(255));
    ASSERT_TRUE(outcome.ready);
    ASSERT_EQ(outcome.settings.ArchivePaths.size(), 255u);
    // First and last entry together with the count show that the limit drops nothing at either
    // end.
    EXPECT_EQ(outcome.settings.ArchivePaths.front(), "archive1.cfs");
    EXPECT_EQ(outcome.settings.ArchivePaths.back(), "archive255.cfs");
}

TEST_F(ReadINITest, TheTwoHundredFiftySixthPathKeyFailsWithTheMessage) {
    // One key past the limit fails the whole read; the first 255 are not used without it.
    const Outcome outcome = ReadContent(PathLines(256));
    EXPECT_FALSE(outcome.ready);
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_EQ(outcome.messages[0], "Error reading " + path +
                                       ".\nDescription: The file gives more than 255 archive "
                                       "paths." +
                                       Tail);
}

TEST_F(ReadINITest, BufferValueOutOfRangeFailsWithTheMessage) {
    // 1e10 is 10000000000, above 2147483647. The valid path before it does not make the read
    // succeed.
    const Outcome outcome = ReadContent("path1=a\r\nbuffer=1e10\r\n");
    EXPECT_FALSE(outcome.ready);
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_EQ(outcome.messages[0],
              "Error reading " + path +
                  ".\nDescription: The buffer value \"1e10\" lies outside the range from "
                  "-2147483648 to 2147483647." +
                  Tail);
}

// A folder standing where the file belongs: no settings file, and the default
// one cannot be created. This holds for every user, root included.
TEST_F(ReadINITest, FolderNamedLikeTheFileFails) {
    std::filesystem::create_directory(path);
    const Outcome outcome = Read(path, dir.Path());
    EXPECT_FALSE(outcome.ready);
    ASSERT_EQ(outcome.messages.size(), 1u);
    const std::string head = "Error reading " + path + ".\nDescription: ";
    EXPECT_EQ(outcome.messages[0].substr(0, head.size()), head);
    // At least one character of description must stand between head and Tail; its wording is left
    // open here.
    EXPECT_GT(outcome.messages[0].size(), head.size() + Tail.size());
    EXPECT_EQ(outcome.messages[0].substr(outcome.messages[0].size() - Tail.size()), Tail);
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST_F(ReadINITest, ProgramFolderThatIsAFileFailsAndLeavesNothing) {
    const std::string notAFolder = dir.File("plain-file");
    ASSERT_TRUE(WriteFile(notAFolder, "x"));
    // Leads through an ordinary file, as in "plain-file/korvex.ini", so nothing can be opened or
    // created at this path.
    const std::string inside = SettingsPath(notAFolder);
    const Outcome outcome = Read(inside, notAFolder);
    EXPECT_FALSE(outcome.ready);
    ASSERT_EQ(outcome.messages.size(), 1u);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(outcome.messages[0].rfind("Error reading " + inside + ".\nDescription: ", 0), 0u);
    EXPECT_EQ(ReadFile(notAFolder), "x");
}

TEST_F(ReadINITest, DefaultFileThatCannotBeWrittenFails) {
    // Past the process's file size limit every write fails, as on a full disk.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    rlimit small = limit;
    // Shorter than the default file, so writing it must hit the limit. Only the soft limit is
    // lowered, which lets the process raise it again without privileges.
    small.rlim_cur = 20;
    // Crossing the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with EFBIG instead, the "File too large" expected below.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const Outcome outcome = Read(path, dir.Path());
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // Limit and signal handling are both put back before the expectations, so that their output is
    // not subject to the 20 bytes.
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(outcome.ready);
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_NE(outcome.messages[0].find("Description: File too large\n"), std::string::npos)
        << outcome.messages[0];
}

// A settings path that names something other than an ordinary file, or a
// link to one, fails start-up at once: nothing is read, written or created.
class SpecialSettingsPath : public ReadINITest,
                            public ::testing::WithParamInterface<test::SpecialFile::Kind> {};

TEST_P(SpecialSettingsPath, FailsWithTheMessageAndCreatesNothing) {
    using Kind = test::SpecialFile::Kind;
    const Kind kind = GetParam();
    ASSERT_TRUE(test::SpecialFile::Make(kind, path));
    // symlink_status does not follow links, so for a link this is the link's own type and not that
    // of its target.
    const auto type = std::filesystem::symlink_status(path).type();
    // Opening a FIFO for reading can wait for a writer without end, so the read runs under
    // TimedChild, and an empty result counts as a failure.
    const std::optional<std::string> message = test::TimedChild::Run([&] {
        const Outcome outcome = Read(path, dir.Path());
        // Readiness and message are joined with a bar, so the one comparison below covers both.
        return std::string(outcome.ready ? "ready" : "failed") + "|" +
               (outcome.messages.empty() ? std::string() : outcome.messages[0]);
    });
    ASSERT_TRUE(message) << "the read blocked or died";
    // Kinds other than the three named here are expected to give the character device text.
    const std::string description = kind == Kind::Fifo     ? "it is a FIFO, not an ordinary file"
                                    : kind == Kind::Socket ? "it is a socket, not an ordinary file"
                                    : kind == Kind::DanglingLink
                                        ? "it is a link to a file that does not exist"
                                        : "it is a character device, not an ordinary file";
    EXPECT_EQ(*message, "failed|Error reading " + path + ".\nDescription: " + description + Tail);
    EXPECT_EQ(std::filesystem::symlink_status(path).type(), type);
    EXPECT_FALSE(std::filesystem::exists(path + ".nowhere")) << "a link's target is not created";
    // The single entry is the special file itself; a default file or a leftover beside it would
    // raise the count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialSettingsPath, ::testing::ValuesIn(test::SpecialFile::All()),
                         [](const ::testing::TestParamInfo<test::SpecialFile::Kind>& info) {
                             return test::SpecialFile::Name(info.param);
                         });

// The default file is created exclusively and never through a link, so a
// file or a link that appears after the existence test is left alone: the
// write fails with the system's "File exists", and start-up with it.
TEST_F(ReadINITest, TheDefaultWriteNeverTakesOverAFileThatAppeared) {
    // Lies beside path in the same folder, and is created only by the second of the three makers.
    const std::string target = dir.File("elsewhere.ini");
    const std::vector<std::pair<const char*, std::function<void()>>> appearing = {
        {"file", [&] { ASSERT_TRUE(WriteFile(path, "path1=mine\r\n")); }},
        {"link to a file",
         [&] {
             ASSERT_TRUE(WriteFile(target, "path1=mine\r\n"));
             std::filesystem::create_symlink(target, path);
         }},
        {"dangling link", [&] { std::filesystem::create_symlink(target, path); }},
    };
    for (const auto& [what, make] : appearing) {
        // Clears what the previous turn left. Removing a link leaves its target in place, so both
        // names are removed; a name that does not exist is no error.
        std::filesystem::remove(path);
        std::filesystem::remove(target);
        // An ASSERT that fails inside a maker leaves only that lambda, and the checks below still
        // run.
        make();
        std::string error;
        // Called directly, since ReadINI would find the file or link already there and not reach
        // the write.
        EXPECT_FALSE(DefaultSettings::Write(path, error)) << what;
        EXPECT_EQ(error, "File exists") << what;
        const bool link = std::string(what) != "file";
        EXPECT_EQ(std::filesystem::is_symlink(path), link) << what;
        // Content is looked up at the link's target where there is a link. For the dangling one
        // there must be no file at all, which shows that the write did not create it through the
        // link.
        EXPECT_EQ(ReadFile(link ? target : path),
                  std::string(what) == "dangling link"
                      ? std::nullopt
                      : std::optional<std::string>("path1=mine\r\n"))
            << what;
    }
    // With the name free again the same call must succeed, so the refusals above came from what
    // stood at the path.
    std::filesystem::remove(path);
    std::string error;
    ASSERT_TRUE(DefaultSettings::Write(path, error)) << error;
    EXPECT_EQ(ReadFile(path), DefaultFile);
}

} // namespace
} // namespace korvex
