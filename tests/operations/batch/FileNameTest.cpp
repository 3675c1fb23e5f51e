/*
 * Checks how names stored in an archive become file names in an output folder. Raw name bytes go
 * through SafeFileName, which must give a plain name without separators and falls back on the
 * number passed with it; a second route, over text already decoded to UTF-8, must end at the same
 * name. UniqueNames keeps repeated names apart: one object remembers what it gave out, so the
 * order of the Claim calls decides the results.
 */
#include "format/Cp1252Utf8.h"
#include "operations/batch/UniqueNames.h"
#include "operations/extract/SafeFileName.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace korvex {
namespace {

struct NameCase {
    std::string cutName;
    std::string fileName;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << '"' << c.cutName << "\" -> \"" << c.fileName << '"';
}

class SafeNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(SafeNames, GiveAPlainNameInsideTheFolder) {
    const NameCase& c = GetParam();
    // The 7 is the fallback: it becomes the whole name where the cut name is empty, "." or "..",
    // while "..." is kept as it is.
    EXPECT_EQ(SafeFileName::Make(c.cutName, 7), c.fileName);
}

// The first control case is split into two literals because a hex escape takes in every hex digit
// that follows: "\x01b" would be read as one character.
INSTANTIATE_TEST_SUITE_P(
    Names, SafeNames,
    ::testing::Values(NameCase{"MUSIC.AUD", "MUSIC.AUD"}, NameCase{"../x.spr", ".._x.spr"},
                      NameCase{"/abs.spr", "_abs.spr"}, NameCase{"a\\b", "a_b"},
                      NameCase{"dir/sub/", "dir_sub_"}, NameCase{"", "7"}, NameCase{".", "7"},
                      NameCase{"..", "7"}, NameCase{"...", "..."}, NameCase{"/", "_"},
                      // C0 controls, DEL and the C1 controls of the unassigned bytes
                      NameCase{"a\x01"
                               "b\x1f\x7f",
                               "a_b__"},
                      NameCase{"\x81\x8d\x8f\x90\x9d", "_____"}, NameCase{"\t\r\n", "___"},
                      // Windows-1252 letters and signs become their UTF-8 characters
                      NameCase{"caf\xe9 \x80.txt", "caf\xc3\xa9 \xe2\x82\xac.txt"},
                      NameCase{"\x85\x99\xff", "\xe2\x80\xa6\xe2\x84\xa2\xc3\xbf"},
                      NameCase{" lead and trail ", " lead and trail "}));

// The save dialog's preset comes from the name as the list shows it, decoded
// already: the same name for every byte.
TEST(SafeNames, TheDecodedNameGivesTheSameFileName) {
    for (int byte = 0; byte < 256; ++byte) {
        // The explicit length keeps byte 0, which would end a C string. Between two letters a dot
        // stays a dot; alone, as below, it gives the fallback "4".
        const std::string cut = "a" + std::string(1, static_cast<char>(byte)) + "b";
        EXPECT_EQ(SafeFileName::FromText(Cp1252ToUtf8(cut), 4), SafeFileName::Make(cut, 4)) << byte;
        const std::string alone(1, static_cast<char>(byte));
        EXPECT_EQ(SafeFileName::FromText(Cp1252ToUtf8(alone), 4), SafeFileName::Make(alone, 4))
            << byte;
    }
    for (const char* cut : {"../x.spr", "..", ".", "", "a\\b", "/abs"}) {
        EXPECT_EQ(SafeFileName::FromText(Cp1252ToUtf8(cut), 9), SafeFileName::Make(cut, 9)) << cut;
    }
}

TEST(SafeNames, NeverHoldASeparatorOrControlForAnyByte) {
    for (int byte = 1; byte < 256; ++byte) {
        const std::string name = SafeFileName::Make(std::string(1, static_cast<char>(byte)), 3);
        EXPECT_EQ(name.find('/'), std::string::npos) << byte;
        EXPECT_EQ(name.find('\\'), std::string::npos) << byte;
        for (const char c : name) {
            // Without the cast a UTF-8 byte such as 0xc3 is negative where char is signed, and
            // would count as below 0x20.
            const auto u = static_cast<unsigned char>(c);
            EXPECT_FALSE(u < 0x20 || u == 0x7f) << byte;
        }
        EXPECT_NE(name, ".");
        EXPECT_FALSE(name.empty());
    }
}

TEST(UniqueNames, NumberRepeatsBeforeTheExtensionCaseSensitively) {
    UniqueNames names;
    std::vector<std::string> given;
    // "music.aud" takes no number from "MUSIC.AUD", whose third claim is still (3). The number
    // goes before the last dot, but a dot that starts the name begins no extension.
    for (const char* name : {"MUSIC.AUD", "MUSIC.AUD", "music.aud", "MUSIC.AUD", "README", "README",
                             ".hidden", ".hidden", "a.tar.gz", "a.tar.gz", "end.", "end."}) {
        given.push_back(names.Claim(name));
    }
    EXPECT_EQ(given,
              (std::vector<std::string>{"MUSIC.AUD", "MUSIC (2).AUD", "music.aud", "MUSIC (3).AUD",
                                        "README", "README (2)", ".hidden", ".hidden (2)",
                                        "a.tar.gz", "a.tar (2).gz", "end.", "end (2)."}));
}

TEST(UniqueNames, ANumberedFormAlreadyTakenIsPassedOver) {
    UniqueNames names;
    EXPECT_EQ(names.Claim("a (2).x"), "a (2).x");
    EXPECT_EQ(names.Claim("a.x"), "a.x");
    // The second "a.x" would be "a (2).x", which the first claim holds, so it moves on to 3.
    EXPECT_EQ(names.Claim("a.x"), "a (3).x");
    EXPECT_EQ(names.Claim("a (2).x"), "a (2) (2).x");
}

TEST(UniqueNames, RefusedCandidatesAreSkippedAndTheNameItselfToo) {
    UniqueNames names;
    const std::set<std::string> onDisk = {"f.txt", "f (2).txt"};
    const auto refused = [&](const std::string& name) { return onDisk.count(name) != 0; };
    // The name and its (2) are refused, so (3) is given; the next claim finds that one taken and
    // gets (4). A refused name is not recorded as claimed, as the last check shows.
    EXPECT_EQ(names.Claim("f.txt", refused), "f (3).txt");
    EXPECT_EQ(names.Claim("f.txt", refused), "f (4).txt");
    EXPECT_EQ(names.Claim("g.txt", refused), "g.txt");
    EXPECT_TRUE(names.Contains("f (3).txt"));
    EXPECT_FALSE(names.Contains("f.txt"));
}

TEST(UniqueNames, ManyEqualNamesStayDistinct) {
    UniqueNames names;
    std::set<std::string> given;
    for (int i = 0; i < 5000; ++i) {
        given.insert(names.Claim("SAME.SPR"));
    }
    EXPECT_EQ(given.size(), 5000u);
    EXPECT_TRUE(given.count("SAME (5000).SPR"));
}

} // namespace
} // namespace korvex
