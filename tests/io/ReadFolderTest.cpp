// Files opened by name through a folder held open: confined, every way out
// of the folder (an absolute name, a ".." part, a link to a file or a folder
// outside) is refused, with the kernel's openat2 and with the part-by-part
// open used without it.

#include "io/ReadFolder.h"

#include "FileBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace korvex::test {
namespace {

using Result = ReadFolder::Result;

class ReadFolderTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ReadFolder::AllowOpenat2(GetParam());
        ASSERT_EQ(::mkdir(inside.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((inside + "/sub").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(dir.File("elsewhere").c_str(), 0755), 0);
        ASSERT_TRUE(WriteFile(inside + "/a.txt", "inside"));
        ASSERT_TRUE(WriteFile(inside + "/sub/b.txt", "below"));
        ASSERT_TRUE(WriteFile(dir.File("secret.txt"), "secret"));
        ASSERT_TRUE(WriteFile(dir.File("elsewhere/b.txt"), "elsewhere"));
        ASSERT_EQ(::symlink("../secret.txt", (inside + "/out").c_str()), 0);
        ASSERT_EQ(::symlink(dir.File("elsewhere").c_str(), (inside + "/outdir").c_str()), 0);
        ASSERT_EQ(::symlink("a.txt", (inside + "/inlink").c_str()), 0);
        FileError reason;
        ASSERT_TRUE(folder.Open(inside, reason)) << reason.Text;
    }
    void TearDown() override { ReadFolder::AllowOpenat2(true); }

    // The result of opening name, and the file's bytes when it opened.
    Result Open(const std::string& name, bool confined, std::string& content) {
        PosixFile file;
        FileError reason;
        const Result result = folder.OpenFile(name, confined, file, reason);
        content.clear();
        if (result == Result::Opened) {
            EXPECT_TRUE(file.ReadAll(content, reason)) << reason.Text;
        } else {
            EXPECT_FALSE(file.IsOpen());
            EXPECT_NE(reason.Text, "") << name;
        }
        return result;
    }

    TempDir dir;
    std::string inside = dir.File("inside");
    ReadFolder folder;
};

TEST_P(ReadFolderTest, ConfinedNamesOpenOnlyFilesInsideTheFolder) {
    const bool openat2 = GetParam();
    struct Case {
        std::string name;
        Result result;
        std::string content;
    };
    const std::vector<Case> cases = {
        {"a.txt", Result::Opened, "inside"},
        {"sub/b.txt", Result::Opened, "below"},
        {"./sub//b.txt", Result::Opened, "below"},
        // A link within the folder: the kernel sees that it stays inside;
        // opened part by part no link is followed.
        {"inlink", openat2 ? Result::Opened : Result::Outside, openat2 ? "inside" : ""},
        {dir.File("secret.txt"), Result::Outside, ""},
        {"/etc/hostname", Result::Outside, ""},
        {"../secret.txt", Result::Outside, ""},
        {"sub/../a.txt", Result::Outside, ""},
        {"sub/../../secret.txt", Result::Outside, ""},
        {"out", Result::Outside, ""},
        {"outdir/b.txt", Result::Outside, ""},
        {"", Result::Outside, ""},
        {"missing.txt", Result::Failed, ""},
        {"sub", Result::Failed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string content;
        EXPECT_EQ(Open(c.name, true, content), c.result);
        EXPECT_EQ(content, c.content);
    }
}

TEST_P(ReadFolderTest, NotConfinedNamesOpenAsGiven) {
    std::string content;
    EXPECT_EQ(Open("../secret.txt", false, content), Result::Opened);
    EXPECT_EQ(content, "secret");
    EXPECT_EQ(Open(dir.File("secret.txt"), false, content), Result::Opened);
    EXPECT_EQ(content, "secret");
    EXPECT_EQ(Open("outdir/b.txt", false, content), Result::Opened);
    EXPECT_EQ(content, "elsewhere");
    EXPECT_EQ(Open("missing.txt", false, content), Result::Failed);
}

INSTANTIATE_TEST_SUITE_P(Openat2, ReadFolderTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Openat2" : "PartByPart";
                         });

} // namespace
} // namespace korvex::test
