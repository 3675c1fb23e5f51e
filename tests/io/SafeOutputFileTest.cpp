// The replace of the file helpers, on its own: what stands at the name
// (nothing, a file, a link to a file outside the folder, a link to nothing,
// a folder, a FIFO), the two ways of writing (an unnamed file, a named
// temporary file) and the two modes, then the faults: a name taken while the
// file is written, no free inode, a folder that refuses new files.

#include "io/output/SafeOutputFile.h"
#include "io/output/OutputFolder.h"

#include "FileBytes.h"
#include "TempDir.h"
#include "TmpfsMount.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <set>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace korvex::test {
namespace {

namespace fs = std::filesystem;
using Mode = SafeOutputFile::Mode;

// Asks the file system itself by making an unnamed file. It never gets a name, so closing the
// descriptor is all the cleanup there is. An open that fails for some other reason also counts as
// "not offered", and the unnamed runs are then skipped.
bool OffersUnnamedFiles(const std::string& folder) {
    const int descriptor = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return false;
    }
    ::close(descriptor);
    return true;
}

// The named temporary file for as long as it lives, as on a file system
// without unnamed files.
struct Named {
    // The switch is static in SafeOutputFile, so it holds for whatever file is opened while this
    // object lives. The destructor sets it back to true rather than to its earlier value, so two
    // of these must not be nested.
    explicit Named(bool named) { SafeOutputFile::AllowUnnamed(!named); }
    ~Named() { SafeOutputFile::AllowUnnamed(true); }
};

// Drops the reason of a failed write; the callers need only the yes or no.
bool Write(SafeOutputFile& file, const std::string& bytes) {
    FileError reason;
    return file.File().Write(bytes.data(), bytes.size(), reason);
}

// Lists links by their own names without following them, so a link to nothing still counts as an
// entry. A set makes the comparison independent of the order in which the folder is read.
std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

enum class Before { Nothing, File, LinkToFileOutside, LinkToNothing, Folder, Fifo };

struct ReplaceCase {
    const char* what;
    Before before;
    Mode mode;
    int error; // 0: done; else the code Open fails with (-1: refused kind, no errno)
};

// GoogleTest finds this by argument lookup and prints the case's name in a failure message instead
// of its raw bytes.
void PrintTo(const ReplaceCase& c, std::ostream* os) {
    *os << c.what;
}

// Runs each case twice: the bool of the tuple is true for the named temporary file and false for
// the unnamed one.
class ReplaceTable : public ::testing::TestWithParam<std::tuple<ReplaceCase, bool>> {
protected:
    // The outside file lies beside the output folder, not in it, so it never shows up in
    // Names(folder), and a write that followed a link would show in its content.
    void SetUp() override {
        fs::create_directory(folder);
        ASSERT_TRUE(WriteFile(outside, "outside, never to change"));
    }

    void Place(Before before) {
        switch (before) {
        case Before::Nothing:
            break;
        case Before::File:
            ASSERT_TRUE(WriteFile(target, "the old file"));
            // 0604 is an unusual mode, so the later check can tell kept permission bits from those
            // a new file would get by default. chmod is used because the mode given at creation is
            // cut by the umask.
            ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
            break;
        case Before::LinkToFileOutside:
            fs::create_symlink(outside, target);
            break;
        case Before::LinkToNothing:
            // Creating a symbolic link does not need its target to exist. A write through this one
            // would create "not-there", which the test looks for at the end.
            fs::create_symlink(dir.File("not-there"), target);
            break;
        case Before::Folder:
            fs::create_directory(target);
            break;
        case Before::Fifo:
            ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
            break;
        }
    }

    // Must stay the first member: the three paths below are initialised from it, in the order of
    // declaration.
    TempDir dir;
    std::string folder = dir.File("out");
    std::string target = dir.File("out/block.bin");
    std::string outside = dir.File("outside.bin");
};

TEST_P(ReplaceTable, WritesOnlyTheNameItselfAndOnlyWhenComplete) {
    const auto& [c, named] = GetParam();
    // Only the unnamed half is skipped; the named half runs on whatever file system the test
    // folder has.
    if (!named && !OffersUnnamedFiles(dir.Path())) {
        GTEST_SKIP() << "no unnamed files (O_TMPFILE) on the test folder's file system";
    }
    // Set before Open, where the choice between the two ways shows: Unnamed() is checked right
    // after it.
    const Named way(named);
    Place(c.before);
    // Taken after Place, so that whatever was put at the name is part of the expected listing.
    const auto oldEntries = Names(folder);

    OutputFolder out;
    FileError error;
    ASSERT_TRUE(out.Open(folder, error)) << error.Text;
    SafeOutputFile file;
    const bool opened = file.Open(out, "block.bin", c.mode, error);
    if (c.error != 0) {
        EXPECT_FALSE(opened);
        // The table's -1 becomes an expected code of 0: replacing a FIFO is refused by its kind,
        // with a text but no errno. Other failing cases must give their exact code, such as EISDIR
        // for a folder.
        EXPECT_EQ(error.Code, c.error < 0 ? 0 : c.error) << error.Text;
        EXPECT_FALSE(error.Text.empty());
        EXPECT_EQ(Names(folder), oldEntries) << "nothing made";
        EXPECT_EQ(ReadFile(outside), "outside, never to change");
        return;
    }
    ASSERT_TRUE(opened) << error.Text;
    EXPECT_FALSE(file.InPlace());
    // Makes sure the run really took the way it is meant to test.
    EXPECT_EQ(file.Unnamed(), !named);
    ASSERT_TRUE(Write(file, "the new bytes"));
    // Until the commit the name shows what stood there before.
    EXPECT_EQ(Names(folder).size(), oldEntries.size() + (named ? 1u : 0u));
    // Whatever the start, one name must remain. With an old file and the named way there are two
    // entries before this call and one after; with nothing there and the unnamed way, none before
    // and one after.
    ASSERT_TRUE(file.Commit(error)) << error.Text;

    EXPECT_EQ(Names(folder), (std::set<std::string>{"block.bin"})) << "no temporary file is left";
    struct stat status {};
    // lstat looks at the name itself. stat would follow a link that was left in place and report
    // the regular file behind it, hiding the mistake.
    ASSERT_EQ(::lstat(target.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode)) << "a link is replaced by the file, never written through";
    EXPECT_EQ(ReadFile(target), "the new bytes");
    EXPECT_EQ(ReadFile(outside), "outside, never to change");
    EXPECT_FALSE(fs::exists(dir.File("not-there"))) << "nothing is made where a link points";
    if (c.before == Before::File) {
        // The mask removes the file type bits from st_mode and leaves the permission, set-id and
        // sticky bits.
        EXPECT_EQ(status.st_mode & 07777, 0604u) << "the replaced file's permission bits stay";
    }
}

// The rule behind the rows: NewOnly gives EEXIST for anything at the name, even a link to nothing,
// while Replace takes the place of a file or a link but refuses a folder or a FIFO. Twelve cases
// times two ways make 24 tests.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceTable,
    ::testing::Combine(
        ::testing::Values(
            ReplaceCase{"NothingReplace", Before::Nothing, Mode::Replace, 0},
            ReplaceCase{"NothingNewOnly", Before::Nothing, Mode::NewOnly, 0},
            ReplaceCase{"FileReplace", Before::File, Mode::Replace, 0},
            ReplaceCase{"FileNewOnly", Before::File, Mode::NewOnly, EEXIST},
            ReplaceCase{"LinkToFileReplace", Before::LinkToFileOutside, Mode::Replace, 0},
            ReplaceCase{"LinkToFileNewOnly", Before::LinkToFileOutside, Mode::NewOnly, EEXIST},
            ReplaceCase{"LinkToNothingReplace", Before::LinkToNothing, Mode::Replace, 0},
            ReplaceCase{"LinkToNothingNewOnly", Before::LinkToNothing, Mode::NewOnly, EEXIST},
            ReplaceCase{"FolderReplace", Before::Folder, Mode::Replace, EISDIR},
            ReplaceCase{"FolderNewOnly", Before::Folder, Mode::NewOnly, EEXIST},
            ReplaceCase{"FifoReplace", Before::Fifo, Mode::Replace, -1},
            ReplaceCase{"FifoNewOnly", Before::Fifo, Mode::NewOnly, EEXIST}),
        ::testing::Bool()),
    [](const auto& info) {
        // Builds names such as "FileReplaceNamed". GoogleTest wants them unique and made of
        // letters, digits or underscores, which also binds the texts in the table.
        return std::string(std::get<0>(info.param).what) +
               (std::get<1>(info.param) ? "Named" : "Unnamed");
    });

// The parameter is true for the named temporary file, as in the table above. The tests set the way
// themselves, with a Named object made before they open a file.
class SafeOutputFileTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (!GetParam() && !OffersUnnamedFiles(dir.Path())) {
            // A skip in SetUp also keeps the test body from running.
            GTEST_SKIP() << "no unnamed files (O_TMPFILE) on the test folder's file system";
        }
        ASSERT_TRUE(folder.Open(dir.Path(), error)) << error.Text;
    }

    // Declared before the opened folder and therefore destroyed after it.
    TempDir dir;
    OutputFolder folder;
    FileError error;
};

// Two runs that both find a name free: the one that finishes second gets
// EEXIST instead of replacing the other's file, and can take another name
// without writing again.
TEST_P(SafeOutputFileTest, ANameTakenMeanwhileIsLeftAloneAndAnotherCanBeGiven) {
    const Named way(GetParam());
    SafeOutputFile file;
    ASSERT_TRUE(file.Open(folder, "a.bin", Mode::NewOnly, error)) << error.Text;
    ASSERT_TRUE(Write(file, "mine"));
    // The rival's file appears after Open found the name free, so only the commit can notice it.
    ASSERT_TRUE(WriteFile(dir.File("a.bin"), "the other run's"));

    EXPECT_FALSE(file.Commit(error));
    EXPECT_EQ(error.Code, EEXIST) << error.Text;
    EXPECT_EQ(ReadFile(dir.File("a.bin")), "the other run's");
    // The refused commit must have kept the written bytes: nothing is written again, yet "mine"
    // has to turn up under the second name.
    ASSERT_TRUE(file.CommitAs("a (2).bin", error)) << error.Text;
    EXPECT_EQ(ReadFile(dir.File("a (2).bin")), "mine");
    // The exact listing also proves that no temporary file stays behind after one failed and one
    // successful commit.
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"a.bin", "a (2).bin"}));
}

TEST_P(SafeOutputFileTest, AnAbandonedFileLeavesTheOldOneAndNothingElse) {
    const Named way(GetParam());
    ASSERT_TRUE(WriteFile(dir.File("a.bin"), "old"));
    {
        // The inner scope ends the file's life before the checks below, so they see what its
        // destructor leaves.
        SafeOutputFile file;
        ASSERT_TRUE(file.Open(folder, "a.bin", Mode::Replace, error)) << error.Text;
        ASSERT_TRUE(Write(file, "half of the new"));
        if (GetParam()) {
            // rfind with position 0 is a test for a prefix. The name starts with a dot and holds
            // the target's name; what follows the prefix is left open.
            EXPECT_EQ(file.TemporaryName().rfind(".a.bin.korvex-", 0), 0u) << file.TemporaryName();
        } else {
            EXPECT_TRUE(file.TemporaryName().empty());
        }
        // Gone without a commit: a failure or a cancel.
    }
    EXPECT_EQ(ReadFile(dir.File("a.bin")), "old");
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"a.bin"}));
}

INSTANTIATE_TEST_SUITE_P(Ways, SafeOutputFileTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Named" : "Unnamed"; });

// No free inode: neither temporary file can be made, and the old code then
// wrote the target in place, through a link and onto the old file. Now it is
// a failure with the old file and whatever a link points at untouched.
TEST(SafeOutputFileFaults, NoFreeInodeFailsWithTheOldFileAndTheLinksUntouched) {
    // A small file system of its own, whose 16 inodes can be used up without touching the rest of
    // the machine. Where it cannot be mounted the test is skipped with the reason.
    TmpfsMount disk("size=4m,nr_inodes=16");
    if (!disk.Mounted()) {
        GTEST_SKIP() << disk.Why();
    }
    // The link targets lie off the small disk, so a write through a link would not be stopped by
    // the lack of inodes there.
    TempDir elsewhere;
    const std::string outside = elsewhere.File("file");
    ASSERT_TRUE(WriteFile(outside, "outside"));
    const std::string folderPath = disk.Path() + "/out";
    ASSERT_EQ(::mkdir(folderPath.c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(folderPath + "/old.bin", "the old file"));
    fs::create_symlink(outside, folderPath + "/link.bin");
    fs::create_symlink(elsewhere.File("new"), folderPath + "/dangling.bin");
    // Comes last in the setup, because the folder, the file and the links each need an inode
    // themselves.
    TmpfsMount::UseUpInodes(folderPath);

    OutputFolder folder;
    FileError error;
    ASSERT_TRUE(folder.Open(folderPath, error)) << error.Text;
    for (const bool named : {false, true}) {
        const Named way(named);
        for (const char* name : {"old.bin", "link.bin", "dangling.bin"}) {
            SafeOutputFile file;
            EXPECT_FALSE(file.Open(folder, name, Mode::Replace, error)) << name;
            // The failure has to come from Open, before the caller has written a byte, and with
            // the same code in both ways.
            EXPECT_EQ(error.Code, ENOSPC) << name << ": " << error.Text;
        }
    }
    EXPECT_EQ(ReadFile(folderPath + "/old.bin"), "the old file");
    EXPECT_EQ(ReadFile(outside), "outside");
    // exists follows links, so the path is checked directly: a file here would mean that the
    // dangling link was written through.
    EXPECT_FALSE(fs::exists(elsewhere.File("new")));
    EXPECT_TRUE(fs::is_symlink(folderPath + "/link.bin"));
}

// A folder that refuses new files (no write permission) holding files the
// user may write: only when the caller asks, and only an ordinary file with
// one name, reached without a link, is written in place.
TEST(SafeOutputFileFaults, AFolderRefusingNewFilesIsWrittenInPlaceOnlyForAPlainFile) {
    TempDir base;
    // Another user needs search permission on this folder to reach the one inside it.
    ASSERT_EQ(::chmod(base.Path().c_str(), 0755), 0);
    const std::string folderPath = base.File("out");
    const std::string outside = base.File("outside.bin");
    ASSERT_EQ(::mkdir(folderPath.c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(outside, "outside"));
    ASSERT_TRUE(WriteFile(folderPath + "/plain.bin", "the old file"));
    fs::create_symlink(outside, folderPath + "/link.bin");
    // A second name for the outside file. It looks like an ordinary file, and only its link count
    // shows that writing it in place would change outside.bin too.
    fs::create_hard_link(outside, folderPath + "/hard.bin");
    for (const std::string& file : {outside, folderPath + "/plain.bin"}) {
        // Everyone may write both files, so a refusal further down cannot come from the permission
        // bits of the files themselves.
        ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    }
    // Set after the files and links exist, since from here on the mode forbids new entries.
    ASSERT_EQ(::chmod(folderPath.c_str(), 0555), 0);

    // The callback makes no assertions of its own. It returns its findings as text: empty when all
    // is well, or starting with "skip: " when the test cannot mean anything here.
    const std::string problems = RunUnprivileged([&]() -> std::string {
        std::string found;
        OutputFolder folder;
        FileError error;
        if (!folder.Open(folderPath, error)) {
            return "cannot open the folder: " + error.Text;
        }
        // A user with root's rights may write despite mode 0555. New files would then not be
        // refused, and the case would not be tested.
        if (::access(folderPath.c_str(), W_OK) == 0) {
            return "skip: the folder's permission bits do not hold here";
        }
        for (const bool named : {false, true}) {
            const Named way(named);
            SafeOutputFile unasked;
            // Without AllowInPlace the open must fail, even though the file itself could be
            // written.
            if (unasked.Open(folder, "plain.bin", Mode::Replace, error)) {
                found += "plain.bin opened in place without being asked; ";
            } else if (error.Code != EACCES && error.Code != EPERM) {
                found += "plain.bin unasked: " + error.Text + "; ";
            }
            SafeOutputFile plain;
            plain.AllowInPlace(true);
            // InPlace() is checked as well, so that an open which succeeded in some other way does
            // not pass. In the second round the file already holds "new" and is written again.
            if (!plain.Open(folder, "plain.bin", Mode::Replace, error) || !plain.InPlace()) {
                found += "plain.bin not opened in place: " + error.Text + "; ";
            } else if (!Write(plain, "new") || !plain.Commit(error)) {
                found += "plain.bin not written; ";
            }
            // One name for each reason to refuse: a link, a file with a second name, and a name
            // where nothing stands that could be written in place.
            for (const char* name : {"link.bin", "hard.bin", "fresh.bin"}) {
                SafeOutputFile refused;
                refused.AllowInPlace(true);
                if (refused.Open(folder, name, Mode::Replace, error)) {
                    found += std::string(name) + " was opened; ";
                } else if (error.Code != EACCES && error.Code != EPERM) {
                    found += std::string(name) + ": " + error.Text + "; ";
                }
            }
        }
        return found;
    });
    // The prefix is six characters long, which substr(6) removes to leave the reason.
    if (problems.rfind("skip: ", 0) == 0) {
        GTEST_SKIP() << problems.substr(6);
    }
    EXPECT_EQ(problems, "");
    EXPECT_EQ(ReadFile(folderPath + "/plain.bin"), "new");
    // This one file stands behind both link.bin and hard.bin, so the single check covers both.
    EXPECT_EQ(ReadFile(outside), "outside") << "never written through a link or another name";
    EXPECT_FALSE(fs::exists(folderPath + "/fresh.bin"));
}

} // namespace
} // namespace korvex::test
