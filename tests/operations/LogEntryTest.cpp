// The log's shown text: a line too long to lay out is shortened inside its
// long parts, so that the words around them (the reason after a path) stay.
#include "operations/LogEntry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace korvex {
namespace {

constexpr std::string_view Ellipsis = "\xE2\x80\xA6";

std::size_t CodePoints(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

TEST(LogEntryTest, ALongPathKeepsItsBeginningAndFileNameAndTheLineItsReason) {
    const std::string folder = "/home/user/" + std::string(6000, 'd');
    const struct {
        const char* what;
        std::string line;
        std::string head; // the shown line starts with it
        std::string tail; // and ends with it
    } cases[] = {
        {"quoted, the reason after it",
         "Cannot open the archive \"" + folder + "/game.cfs\": No such file or directory.",
         "Cannot open the archive \"/home/user/ddd",
         "ddd" + std::string(Ellipsis) + "/game.cfs\": No such file or directory."},
        {"unquoted, the words after it", folder + "/out/notes.txt successfully extracted.",
         "/home/user/ddd", "ddd" + std::string(Ellipsis) + "/notes.txt successfully extracted."},
        // A file name longer than the line: its beginning and its end.
        {"a name of megabytes",
         "Cannot open the archive \"/tmp/" + std::string(2 << 20, 'x') +
             ".cfs\": Permission denied.",
         "Cannot open the archive \"/tmp/xxx", "xxx.cfs\": Permission denied."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string shown = LogEntry::Shown(c.line);
        EXPECT_EQ(CodePoints(shown), LogEntry::MaxShownLine);
        EXPECT_EQ(shown.rfind(c.head, 0), 0u) << shown.substr(0, 80);
        ASSERT_GE(shown.size(), c.tail.size());
        EXPECT_EQ(shown.substr(shown.size() - c.tail.size()), c.tail)
            << shown.substr(shown.size() - 80);
        ASSERT_NE(shown.find(Ellipsis), std::string::npos);
        EXPECT_EQ(shown.find(Ellipsis), shown.rfind(Ellipsis)) << "one cut";
    }
}

TEST(LogEntryTest, TheLongestPartsGiveWayFirstAndEveryLineOnItsOwn) {
    // 6913 characters: a (x) gives way down to what a part keeps at least, b (y) the
    // rest; the shorter d and the reason stay whole.
    const std::string a(2500, 'x');
    const std::string b(2400, 'y');
    const std::string d(2000, 'z');
    const std::string line = "\"" + a + "\" \"" + b + "\" " + d + " reason";
    const std::string shown = LogEntry::Shown("--- Error\r\n" + line + "\r\nshort line\r\n");
    const std::size_t first = shown.find("\r\n");
    const std::size_t second = shown.find("\r\n", first + 2);
    EXPECT_EQ(shown.substr(0, first), "--- Error");
    const std::string cut = shown.substr(first + 2, second - first - 2);
    EXPECT_EQ(CodePoints(cut), LogEntry::MaxShownLine);
    const std::size_t excess = line.size() - LogEntry::MaxShownLine;
    const std::size_t fromA = a.size() - 1 - LogEntry::MinShownPart;
    EXPECT_EQ(std::count(cut.begin(), cut.end(), 'x'), LogEntry::MinShownPart);
    EXPECT_EQ(std::count(cut.begin(), cut.end(), 'y'), b.size() - 1 - (excess - fromA));
    EXPECT_NE(cut.find(" " + d + " reason"), std::string::npos);
    EXPECT_EQ(shown.substr(second), "\r\nshort line\r\n");
    EXPECT_EQ(LogEntry::Shown(line.substr(0, 4000)), line.substr(0, 4000)) << "short enough";
}

TEST(LogEntryTest, ALineOfShortWordsIsCutAtTheLimitAndCharactersStayWhole) {
    std::string words;
    while (CodePoints(words) < 5000) {
        words += "caf\xC3\xA9 "; // "café "
    }
    const std::string shown = LogEntry::Shown(words);
    EXPECT_EQ(CodePoints(shown), LogEntry::MaxShownLine + 1);
    EXPECT_EQ(shown.substr(shown.size() - 3), Ellipsis);
    EXPECT_EQ(words.rfind(shown.substr(0, shown.size() - 3), 0), 0u) << "the beginning as it was";
    // A cut inside a part never splits a character of several bytes.
    const std::string path =
        "\"/" + std::string(3000, 'x') + "\xC3\xA9" + std::string(3000, 'y') + "/f\"";
    const std::string kept = LogEntry::Shown(path);
    EXPECT_EQ(CodePoints(kept), LogEntry::MaxShownLine);
    EXPECT_EQ(kept.find("\xC3") == std::string::npos, kept.find("\xA9") == std::string::npos);
}

} // namespace
} // namespace korvex
