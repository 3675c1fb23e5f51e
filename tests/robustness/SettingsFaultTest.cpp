/*
 * Runs settings files with unusual bytes, sizes and line ends through SettingsAudit and compares
 * the outcome with a table. A row's content is made when its case runs and written to the
 * fixture's path, which the audit then reads with the temporary folder as the program folder. A
 * row with a description must fail with exactly one message carrying that text; a row without one
 * must be ready with the given paths and buffer size. In both branches the audit's own list of
 * faults has to be empty. A separate test puts a folder where the file belongs.
 */
#include "ArchiveBuilder.h"
#include "FileBytes.h"
#include "SettingsAudit.h"
#include "TempDir.h"

#include "settings/ReadINI.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvex::test {
namespace {

using namespace std::string_literals;

// Serves as the length of a run of one character, so the files built with it are a few bytes
// longer than this.
constexpr std::size_t TenMiB = 10 * 1024 * 1024;

// Numbers the keys from 1: PathLines(2, "\r") gives "path1=a1\rpath2=a2\r". The last line gets its
// end too, so a case can append further lines directly.
std::string PathLines(int count, const std::string& end) {
    std::string content;
    for (int i = 1; i <= count; ++i) {
        content += "path" + std::to_string(i) + "=a" + std::to_string(i) + end;
    }
    return content;
}

// Takes the value as the message quotes it. For a long value the caller passes the first 40
// characters and three dots, as the rows with 10 MiB of nines and with a 1 and 320 zeros do.
std::string OutOfRange(const std::string& quoted) {
    return "The buffer value \"" + quoted +
           "\" lies outside the range from -2147483648 to 2147483647.";
}

const std::string TooManyPaths = "The file gives more than 255 archive paths.";

// The file's content, made when the case runs rather than when the table is
// built, since every test process builds the whole table.
using Content = std::function<std::string()>;

// The lambda holds its own copy of the text, because the returned function is called long after
// the argument is gone.
Content Text(const std::string& text) {
    return [text] { return text; };
}

// head, then count copies of c, then tail.
Content Repeated(const std::string& head, std::size_t count, char c, const std::string& tail) {
    // Only head, count, c and tail are kept by value in the closure; the long string exists from
    // the call on, not while the table waits.
    return [=] { return head + std::string(count, c) + tail; };
}

// Faults of a settings file that ReadINITest and BufferNumberTest leave out.
// A case either reads, giving paths (their count, and their values when
// pathValues is not empty) and a buffer size, or fails with the exact
// description.
struct SettingsFault {
    const char* what;
    std::function<std::string()> content;   // made when the case runs: some are 10 MiB
    std::optional<std::string> description; // set: the read fails with it
    // This and the two fields below are ignored when description is set, since the test returns
    // before it compares them.
    std::size_t pathCount = 0;
    std::vector<std::string> pathValues = {};
    // Also what a file without a buffer line, or with a value that comes to 0, must yield, so rows
    // about paths can leave it out.
    int32_t buffer = 2048;
};

void PrintTo(const SettingsFault& c, std::ostream* os) {
    *os << c.what;
}

// GoogleTest builds a new fixture for each case, so a case starts in its own folder and cannot see
// the file of another.
class SettingsFaults : public ::testing::TestWithParam<SettingsFault> {
protected:
    TempDir dir;
    // Must stay declared after dir: members are initialised in declaration order, and this one
    // calls dir.Path().
    std::string path = SettingsPath(dir.Path());
};

TEST_P(SettingsFaults, ReadByTheRulesOrFailWithTheExactMessage) {
    const SettingsFault& c = GetParam();
    // A failed write ends the case, because the audit's outcome would then say nothing about the
    // row's content.
    ASSERT_TRUE(WriteFile(path, c.content()));
    const SettingsAudit audit = SettingsAudit::Of(path, dir.Path());
    // Does not end the test, so the audit's report appears together with any mismatch found below.
    EXPECT_TRUE(audit.Faults().empty()) << audit.Report();
    if (c.description) {
        ASSERT_FALSE(audit.Ready());
        // Has to stop the test on a wrong count, as the next statement indexes the first message.
        ASSERT_EQ(audit.Messages().size(), 1u);
        EXPECT_EQ(audit.Messages()[0], "Error reading " + path +
                                           ".\nDescription: " + *c.description +
                                           "\nRemove the file and run this executable again "
                                           "to re-generate it.");
        return;
    }
    ASSERT_TRUE(audit.Ready()) << audit.Description();
    EXPECT_EQ(audit.Result().ArchivePaths.size(), c.pathCount);
    // An empty list means that the values are not compared, not that no paths are expected: the
    // row with 255 paths gives only its count.
    if (!c.pathValues.empty()) {
        EXPECT_EQ(audit.Result().ArchivePaths, c.pathValues);
    }
    EXPECT_EQ(audit.Result().BufferSize, c.buffer);
    // No row has an outputdir line, so the program folder handed to the audit must come back.
    EXPECT_EQ(audit.Result().OutputDir, dir.Path());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFaults,
    ::testing::Values(
        SettingsFault{"NulBytesInKeys",
                      Text("pa\0th1=x\r\npath\0=y\r\nbuf\0fer=5\r\nbuffer\0=6\r\n"s),
                      std::nullopt,
                      1,
                      {"y"}},
        SettingsFault{"OnlyNulBytes", Repeated("", 4096, '\0', ""), std::nullopt, 0},
        SettingsFault{"NulBeforeTheBufferDigits",
                      Text("buffer=\0"
                           "12\r\n"s),
                      std::nullopt,
                      0,
                      {},
                      2048},
        SettingsFault{"TenMiBOfBufferDigits", Repeated("buffer=", TenMiB, '9', "\r\n"),
                      OutOfRange(std::string(40, '9') + "...")},
        SettingsFault{"TenMiBOfBlanksBeforeTheBuffer",
                      Repeated("buffer=", TenMiB, ' ', "5\r\n"),
                      std::nullopt,
                      0,
                      {},
                      5},
        SettingsFault{"TenMiBLastLineWithoutAnEnd",
                      Repeated("path1=a\r\nbuffer=", TenMiB, ' ', "77"),
                      std::nullopt,
                      1,
                      {"a"},
                      77},
        SettingsFault{"TenMiBOfCarriageReturns",
                      Repeated("path1=a", TenMiB, '\r', "path2=b"),
                      std::nullopt,
                      2,
                      {"a", "b"}},
        SettingsFault{"CarriageReturnsMixedWithOtherEnds",
                      Text("path1=a\r\r\npath2=b\n\rpath3=c\r"),
                      std::nullopt,
                      3,
                      {"a", "b", "c"}},
        SettingsFault{"TwoHundredFiftyFivePathsWithCarriageReturnsAndLookalikes",
                      Text(PathLines(255, "\r") + ";path256=x\rPath256=y\r[path]\rpath\r"),
                      std::nullopt, 255},
        SettingsFault{"TwoHundredFiftySixPathsWithCarriageReturns", Text(PathLines(256, "\r")),
                      TooManyPaths},
        SettingsFault{"TwoHundredFiftySixthKeyOnlyBeginsWithPath",
                      Text(PathLines(255, "\r\n") + "pathology=\r\n"), TooManyPaths},
        SettingsFault{"FirstFaultIsTheOneReported",
                      Text("buffer=1e10\r\n" + PathLines(256, "\r\n") + "buffer=2147483648\r\n"),
                      OutOfRange("1e10")},
        SettingsFault{"PathFaultBeforeABufferFault", Text(PathLines(256, "\n") + "buffer=1e10\n"),
                      TooManyPaths},
        SettingsFault{"BufferJustBelowTheTop",
                      Text("buffer=2147483647.4\r\n"),
                      std::nullopt,
                      0,
                      {},
                      INT32_MAX},
        SettingsFault{"BufferHalfAboveTheTop", Text("buffer=2147483647.5\r\n"),
                      OutOfRange("2147483647.5")},
        SettingsFault{"BufferHalfBelowTheBottom",
                      Text("buffer=-2147483648.5\r\n"),
                      std::nullopt,
                      0,
                      {},
                      INT32_MIN},
        SettingsFault{"BufferWithADExponent", Text("buffer=1d3\r\n"), std::nullopt, 0, {}, 1000},
        SettingsFault{
            "BufferAfterABlankAndATab", Text("buffer= \t-7\r\n"), std::nullopt, 0, {}, -7},
        SettingsFault{"BufferBeyondADoubleWithANegativeExponent",
                      Repeated("buffer=1", 320, '0', "e-1\r\n"),
                      OutOfRange("1" + std::string(39, '0') + "...")},
        SettingsFault{"BufferBelowADoubleWithoutAnExponent",
                      Repeated("buffer=0.", 400, '0', "1\r\n"),
                      std::nullopt,
                      0,
                      {},
                      2048},
        SettingsFault{"NegativeBufferBelowADoubleTakesTheDefault",
                      Repeated("buffer=-0.", 400, '0', "1\r\n"),
                      std::nullopt,
                      0,
                      {},
                      2048},
        SettingsFault{"BufferRoundingToZeroTakesTheDefault",
                      Text("buffer=0.4\r\n"),
                      std::nullopt,
                      0,
                      {},
                      2048},
        SettingsFault{"BufferRoundingToMinusZeroTakesTheDefault",
                      Text("buffer=-0.5\r\n"),
                      std::nullopt,
                      0,
                      {},
                      2048}),
    [](const ::testing::TestParamInfo<SettingsFault>& info) { return info.param.what; });

// A folder where the settings file belongs: there is no file to read, and the
// default one cannot be written over the folder.
TEST(SettingsPathFault, FolderInPlaceOfTheFileFailsWithTheExactMessage) {
    TempDir dir;
    const std::string path = SettingsPath(dir.Path());
    std::filesystem::create_directory(path);
    // Read again at the end to show that the folder was neither replaced nor emptied.
    ASSERT_TRUE(WriteFile(path + "/inside", "kept"));
    const SettingsAudit audit = SettingsAudit::Of(path, dir.Path());
    EXPECT_TRUE(audit.Faults().empty()) << audit.Report();
    EXPECT_FALSE(audit.Ready());
    ASSERT_EQ(audit.Messages().size(), 1u);
    // The description is the system's own text for the error, not one worded by the settings
    // reader.
    EXPECT_EQ(audit.Messages()[0], "Error reading " + path +
                                       ".\nDescription: Is a directory\nRemove the file and run "
                                       "this executable again to re-generate it.");
    EXPECT_EQ(ReadFile(path + "/inside"), "kept");
}

} // namespace
} // namespace korvex::test
