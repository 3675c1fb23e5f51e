#include "settings/ReadINI.h"

#include "ArchiveBuilder.h"
#include "FileBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvex {
namespace {

using test::TempDir;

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

const std::string Tail = "\nRemove the file and run this executable again to re-generate it.";

struct Outcome {
    bool ready = false;
    Settings settings;
    std::vector<std::string> messages;
};

Outcome Read(const std::string& path, const std::string& folder) {
    Outcome outcome;
    outcome.ready = ReadINI(path, folder, outcome.settings,
                            [&](const std::string& text) { outcome.messages.push_back(text); });
    return outcome;
}

class ReadINITest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = SettingsPath(dir.Path());

    Outcome ReadContent(const std::string& content) {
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
    std::optional<std::string> outputDir; // std::nullopt: the program's folder
    int32_t buffer;
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.what;
}

class SettingsLines : public ReadINITest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(SettingsLines, AreReadByTheLineAndKeyRules) {
    const LineCase& c = GetParam();
    const Outcome outcome = ReadContent(c.content);
    ASSERT_TRUE(outcome.ready) << (outcome.messages.empty() ? "" : outcome.messages[0]);
    EXPECT_TRUE(outcome.messages.empty());
    EXPECT_EQ(outcome.settings.ArchivePaths, c.paths);
    EXPECT_EQ(outcome.settings.OutputDir, c.outputDir.value_or(dir.Path()));
    EXPECT_EQ(outcome.settings.BufferSize, c.buffer);
}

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
        std::string name;
        for (const char c : std::string(info.param.what)) {
            name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
        }
        return name;
    });

TEST_F(ReadINITest, TenMebibyteLinesAreRead) {
    const std::string longValue(10 * 1024 * 1024, 'x');
    const Outcome outcome = ReadContent(";" + longValue + "\r\npath1=" + longValue + "\r\n");
    ASSERT_TRUE(outcome.ready);
    ASSERT_EQ(outcome.settings.ArchivePaths.size(), 1u);
    EXPECT_EQ(outcome.settings.ArchivePaths[0], longValue);
}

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
    EXPECT_EQ(outcome.settings.ArchivePaths.front(), "archive1.cfs");
    EXPECT_EQ(outcome.settings.ArchivePaths.back(), "archive255.cfs");
}

TEST_F(ReadINITest, TheTwoHundredFiftySixthPathKeyFailsWithTheMessage) {
    const Outcome outcome = ReadContent(PathLines(256));
    EXPECT_FALSE(outcome.ready);
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_EQ(outcome.messages[0], "Error reading " + path +
                                       ".\nDescription: The file gives more than 255 archive "
                                       "paths." +
                                       Tail);
}

TEST_F(ReadINITest, BufferValueOutOfRangeFailsWithTheMessage) {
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
    EXPECT_GT(outcome.messages[0].size(), head.size() + Tail.size());
    EXPECT_EQ(outcome.messages[0].substr(outcome.messages[0].size() - Tail.size()), Tail);
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST_F(ReadINITest, ProgramFolderThatIsAFileFailsAndLeavesNothing) {
    const std::string notAFolder = dir.File("plain-file");
    ASSERT_TRUE(WriteFile(notAFolder, "x"));
    const std::string inside = SettingsPath(notAFolder);
    const Outcome outcome = Read(inside, notAFolder);
    EXPECT_FALSE(outcome.ready);
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_EQ(outcome.messages[0].rfind("Error reading " + inside + ".\nDescription: ", 0), 0u);
    EXPECT_EQ(ReadFile(notAFolder), "x");
}

TEST_F(ReadINITest, DefaultFileThatCannotBeWrittenFails) {
    // /dev/full takes the open and refuses every write, as a full disk does.
    std::filesystem::create_symlink("/dev/full", path);
    const Outcome outcome = Read(path, dir.Path());
    EXPECT_FALSE(outcome.ready);
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_NE(outcome.messages[0].find("Description: No space left on device\n"), std::string::npos)
        << outcome.messages[0];
}

} // namespace
} // namespace korvex
