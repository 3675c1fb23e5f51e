/*
 * Mounts archives with the program and reads them through ordinary system calls, comparing names,
 * bytes, sizes and errors with what extract, cat and list give for the same archive. The fixture's
 * Write stores the archive along with its layout and bytes, and MountOrFail then mounts it on the
 * fixture's folder; a mount shows the archive as it was then, so Write comes first. Background
 * mounts go through MountedFolder, while tests that signal the server start it as a child with -f.
 * An unmount may return before the server has ended, which is why several tests wait for it to go.
 */
#include "CliProcess.h"
#include "FolderNames.h"
#include "MountedFolder.h"

#include "ArchiveBuilder.h"
#include "FileBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <thread>

namespace korvex::test {
namespace {

namespace fs = std::filesystem;
using Outcome = CliProcess::Result;

// Reads a whole file through read(2); the errno of the first failure, or 0.
int ReadWhole(const std::string& path, std::string& content) {
    // Cleared before the open, so a file that cannot be opened leaves no content from an earlier
    // call.
    content.clear();
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        return errno;
    }
    char buffer[65536];
    int failure = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            // Saved at once, because the close below may change errno.
            failure = errno;
            break;
        }
        if (got == 0) {
            break;
        }
        // What was read before a failure stays in the content, so a caller can tell a first read
        // that failed from a later one.
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return failure;
}

// Holds one archive and one folder to mount it on. A test that needs another mount point or a
// fresh mount each round makes its own MountedFolder.
class MountTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = MountedFolder::WhyNotMountable();
        if (!why.empty()) {
            // Skipping in SetUp also keeps the test body from running, so a machine that cannot
            // mount reports skipped tests and not failures.
            GTEST_SKIP() << why;
        }
        ::mkdir(folder.c_str(), 0755);
    }

    void Write(const ArchiveBuilder& builder) {
        // The builder reports where each block's data starts and ends; BlockBytes depends on this
        // layout and on the bytes read below, so the two are always renewed together.
        ASSERT_TRUE(builder.WriteTo(archive, &layout));
        bytes = ReadFile(archive).value();
    }

    // Takes a block number counted from 1, while the layout is indexed from 0. The result is cut
    // from the archive's own bytes and so does not depend on the program under test.
    std::string BlockBytes(std::size_t block) const {
        const auto start = static_cast<std::size_t>(layout.dataStarts[block - 1]);
        const auto end = static_cast<std::size_t>(layout.dataEnds[block - 1]);
        // An end before the start gives an empty string. The unsigned difference would wrap to a
        // huge length, and substr would return the rest of the archive.
        return end > start ? bytes.substr(start, end - start) : std::string();
    }

    // A failed ASSERT returns from this helper only; the test body carries on and its later checks
    // fail as well.
    void MountOrFail(const std::vector<std::string>& extra = {}) {
        std::string err;
        ASSERT_EQ(mount.Mount(archive, extra, err), 0) << err;
        ASSERT_TRUE(mount.IsMounted());
    }

    // The order of these members matters: the paths come from dir and the mount from folder. They
    // are destroyed in reverse, so the mount goes before the folder it stands in.
    TempDir dir;
    std::string archive = dir.File("game.cfs");
    std::string folder = dir.File("mnt");
    MountedFolder mount{folder};
    ArchiveBuilder::Layout layout;
    std::string bytes;
};

// Names a batch must make safe, repeated names, an empty block and one whose
// end lies before its start.
ArchiveBuilder Hostile() {
    ArchiveBuilder builder;
    const std::vector<std::string> names = {
        "MUSIC.AUD",        "../x.spr",     "/abs.spr", "a\\b",      "",          "MUSIC.AUD",
        "caf\xe9 \x80.txt", "bell\x07.pal", "..",       "music.aud", "empty.udf", "neg.pal"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        ArchiveBuilder::Block block;
        block.name = names[i];
        // Sizes grow by 977 from block to block, from 100 for the first, so that data served for
        // the wrong block differs in length too.
        block.generatedSize = names[i] == "empty.udf" ? 0 : 100 + 977 * static_cast<int64_t>(i);
        builder.Add(block);
    }
    // An end of 40 lies before the block's start, and the table therefore gives neg.pal a negative
    // size.
    builder.LastBlock().endOverride = 40;
    return builder;
}

TEST_F(MountTest, FilesHaveTheNamesBytesSizesAndStatusOfExtraction) {
    Write(Hostile());
    MountOrFail({"-o", "allow_other"});
    EXPECT_NE(mount.MountInfo().find(" ro"), std::string::npos) << mount.MountInfo();
    EXPECT_NE(mount.MountInfo().find("allow_other"), std::string::npos) << mount.MountInfo();

    const std::string extracted = dir.File("out");
    const Outcome all = Cli({"extract", archive, "--all", "-o", extracted});
    ASSERT_EQ(all.status, 0) << all.err;
    const std::set<std::string> names = FolderNames(extracted);
    // The extraction just made is the reference: names are rewritten and numbered there, and the
    // mount has to arrive at the same ones.
    EXPECT_EQ(FolderNames(folder), names) << "the names of extract --all";
    // Twelve blocks, twelve names: the set would be smaller if two blocks had ended up with the
    // same name.
    EXPECT_EQ(names.size(), 12u);

    struct stat archiveStatus {};
    ASSERT_EQ(::stat(archive.c_str(), &archiveStatus), 0);
    struct stat top {};
    ASSERT_EQ(::stat(folder.c_str(), &top), 0);
    // Compared as a whole, type and permissions together: readable and searchable for everyone,
    // writable for no one.
    EXPECT_EQ(top.st_mode, S_IFDIR | 0555);
    EXPECT_EQ(top.st_uid, ::getuid());
    EXPECT_EQ(top.st_mtim.tv_sec, archiveStatus.st_mtim.tv_sec);

    // Each extracted file is the block's; its mounted twin must match it,
    // korvex-cli cat and the table.
    std::set<ino_t> inodes;
    // Goes by block number because a file name alone does not tell which block it stands for.
    for (std::size_t block = 1; block <= 12; ++block) {
        const Outcome listed = Cli({"list", archive, std::to_string(block), "--jsonl"});
        ASSERT_EQ(listed.status, 0) << listed.err;
        // The table's size, which for the last block is negative.
        std::smatch match;
        // The minus sign is optional in the pattern, as the last block's size is negative.
        ASSERT_TRUE(std::regex_search(listed.out, match, std::regex("\"size\":(-?[0-9]+),")));
        const int64_t size = std::stoll(match[1]);
        // The bytes of cat are checked against the archive first and then serve as the measure for
        // the mounted file.
        const std::string cat = Cli({"cat", archive, std::to_string(block)}).out;
        EXPECT_TRUE(cat == (size > 0 ? BlockBytes(block) : std::string())) << block;
        // The file of the block: the one extract wrote with these bytes,
        // found by extracting the block alone under the same plan.
        const std::string alone = dir.File("alone" + std::to_string(block));
        ASSERT_EQ(Cli({"extract", archive, std::to_string(block), "-o", alone}).status, 0);
        const std::set<std::string> one = FolderNames(alone);
        // Exactly one file must appear, since its name is taken as the name of the block.
        ASSERT_EQ(one.size(), 1u);
        std::string name = *one.begin();
        // Alone, a repeated name is not numbered; the batch numbers the
        // later ones.
        if (block == 6) {
            // Block 6 is the second MUSIC.AUD. Block 10, music.aud, needs no such correction,
            // because names that differ in case count as different.
            name = "MUSIC (2).AUD";
        }
        ASSERT_TRUE(names.count(name)) << name;

        std::string content;
        EXPECT_EQ(ReadWhole(mount.File(name), content), 0) << name;
        EXPECT_TRUE(content == cat) << name;
        // The fallback text makes a file that cannot be read a mismatch; an empty fallback would
        // pass for an empty block.
        EXPECT_TRUE(content == ReadFile(extracted + "/" + name).value_or("<missing>")) << name;

        struct stat status {};
        ASSERT_EQ(::stat(mount.File(name).c_str(), &status), 0) << name;
        // A negative size in the table is shown as 0, in keeping with the empty content.
        EXPECT_EQ(status.st_size, std::max<int64_t>(size, 0)) << name;
        EXPECT_EQ(status.st_mode, S_IFREG | 0444) << name;
        EXPECT_EQ(status.st_nlink, 1u);
        EXPECT_EQ(status.st_uid, ::getuid());
        EXPECT_EQ(status.st_gid, ::getgid());
        EXPECT_EQ(status.st_mtim.tv_sec, archiveStatus.st_mtim.tv_sec);
        // Nanoseconds are compared too, so a time rounded to seconds would be noticed.
        EXPECT_EQ(status.st_mtim.tv_nsec, archiveStatus.st_mtim.tv_nsec);
        EXPECT_EQ(status.st_atim.tv_sec, archiveStatus.st_atim.tv_sec);
        inodes.insert(status.st_ino);
    }
    // Programs take files with the same inode number for one and the same file, so each of the
    // twelve needs its own.
    EXPECT_EQ(inodes.size(), 12u);
    EXPECT_EQ(names.count("neg.pal"), 1u);
    struct stat missing {};
    EXPECT_NE(::stat(mount.File("nothing.txt").c_str(), &missing), 0);
    EXPECT_EQ(errno, ENOENT);
    // Mounting and reading must not have touched the archive itself.
    EXPECT_EQ(ReadFile(archive).value(), bytes);
}

TEST_F(MountTest, EightThreadsReadAtRandomOffsetsAtOnce) {
    ArchiveBuilder builder;
    ArchiveBuilder::Block big;
    big.name = "big.smk";
    // 12,583,233 bytes: the odd 321 make the last read end off a page boundary.
    big.generatedSize = 12 * 1024 * 1024 + 321;
    builder.Add("small.txt", "small").Add(big).Add("tail.pal", std::string(70000, 'p'));
    Write(builder);
    MountOrFail();

    // The threads only count; the totals are compared on the main thread after all have been
    // joined.
    std::atomic<int> wrong{0};
    std::atomic<int> reads{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            // A fixed seed for each thread: the sequences differ between threads but are the same
            // in every run.
            std::mt19937 random(1234 + static_cast<unsigned>(t));
            const std::vector<std::pair<std::string, std::size_t>> files = {
                {"small.txt", 1}, {"big.smk", 2}, {"tail.pal", 3}};
            std::vector<int> fds;
            for (const auto& file : files) {
                // Each thread opens the files itself, so the server has many open handles on the
                // same block at once.
                fds.push_back(::open(mount.File(file.first).c_str(), O_RDONLY));
            }
            std::vector<char> buffer(400000);
            for (int i = 0; i < 300; ++i) {
                // One draw in eight picks among all three files and the others take big.smk, which
                // thus gets 11 of 12 reads.
                const std::size_t which = random() % 8 == 0 ? random() % 3 : 1;
                const std::string expected = BlockBytes(files[which].second);
                // Up to 9 bytes past the end: for small.txt, with its 5 bytes, offsets run from 0
                // to 14, and from 5 on the read must give nothing.
                const std::size_t offset = random() % (expected.size() + 10);
                const std::size_t length = 1 + random() % buffer.size();
                const ssize_t got =
                    ::pread(fds[which], buffer.data(), length, static_cast<off_t>(offset));
                // substr stops at the end of the block, as a read across the end must; the test
                // for the offset is needed because substr throws when it starts beyond the end.
                const std::string want =
                    offset < expected.size() ? expected.substr(offset, length) : std::string();
                // The count is compared first, so a failed read with its -1 never reaches the
                // conversion to an unsigned length.
                if (got != static_cast<ssize_t>(want.size()) ||
                    std::string(buffer.data(), static_cast<std::size_t>(got)) != want) {
                    ++wrong;
                }
                ++reads;
            }
            for (const int fd : fds) {
                ::close(fd);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(reads.load(), 8 * 300);
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(MountTest, EveryChangeIsRefusedWithEROFS) {
    Write(ArchiveBuilder().Add("a.txt", "alpha").Add("b.txt", "beta"));
    MountOrFail();
    const std::string a = mount.File("a.txt");
    const std::string fresh = mount.File("new.txt");
    // Each entry returns the raw result of one call. Some would fail on a writable folder too,
    // such as rmdir on an ordinary file, so the failure alone proves nothing and errno has to be
    // EROFS.
    const std::map<std::string, std::function<int()>> changes = {
        {"open for writing", [&] { return ::open(a.c_str(), O_WRONLY); }},
        {"open for reading and writing", [&] { return ::open(a.c_str(), O_RDWR); }},
        {"open to append", [&] { return ::open(a.c_str(), O_WRONLY | O_APPEND); }},
        {"open truncating", [&] { return ::open(a.c_str(), O_RDONLY | O_TRUNC); }},
        {"create", [&] { return ::open(fresh.c_str(), O_WRONLY | O_CREAT, 0644); }},
        {"mkdir", [&] { return ::mkdir(fresh.c_str(), 0755); }},
        {"mknod", [&] { return ::mknod(fresh.c_str(), S_IFIFO | 0644, 0); }},
        {"unlink", [&] { return ::unlink(a.c_str()); }},
        {"rmdir", [&] { return ::rmdir(a.c_str()); }},
        {"rename", [&] { return ::rename(a.c_str(), fresh.c_str()); }},
        {"rename over", [&] { return ::rename(a.c_str(), mount.File("b.txt").c_str()); }},
        {"link", [&] { return ::link(a.c_str(), fresh.c_str()); }},
        {"symlink", [&] { return ::symlink("a.txt", fresh.c_str()); }},
        {"chmod", [&] { return ::chmod(a.c_str(), 0644); }},
        {"chown", [&] { return ::chown(a.c_str(), 1, 1); }},
        {"truncate", [&] { return ::truncate(a.c_str(), 0); }},
        {"utimes", [&] { return ::utimes(a.c_str(), nullptr); }},
        {"setxattr", [&] { return ::setxattr(a.c_str(), "user.x", "1", 1, 0); }},
        {"chmod the folder", [&] { return ::chmod(folder.c_str(), 0777); }},
    };
    for (const auto& [what, change] : changes) {
        // Reset so that an error left by the previous entry cannot pass for this one's.
        errno = 0;
        const int result = change();
        EXPECT_EQ(result, -1) << what;
        EXPECT_EQ(errno, EROFS) << what << ": " << std::strerror(errno);
        // An open that wrongly succeeds returns a descriptor, and an open file would keep the
        // folder from being unmounted.
        if (result >= 0 && what.rfind("open", 0) == 0) {
            ::close(result);
        }
    }
    // Reading again shows that none of the refused changes took effect in part, such as the
    // truncating open.
    std::string content;
    EXPECT_EQ(ReadWhole(a, content), 0);
    EXPECT_EQ(content, "alpha");
    EXPECT_EQ(FolderNames(folder), (std::set<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(ReadFile(archive).value(), bytes);
}

TEST_F(MountTest, ABlockCutByTheArchivesEndGivesEIOAndTheOthersRead) {
    ArchiveBuilder builder;
    builder.Add("one.txt", "first block").Add("two.spr", std::string(5000, 's'));
    ArchiveBuilder::Block last;
    last.name = "three.aud";
    last.generatedSize = 100000;
    builder.Add(last);
    Write(builder);
    // Index 2 is block 3: 5000 of its 100,000 bytes remain. The table and the two blocks before it
    // are intact, so the archive still mounts.
    ASSERT_EQ(::truncate(archive.c_str(), layout.dataStarts[2] + 5000), 0);
    MountOrFail();

    std::string content;
    EXPECT_EQ(ReadWhole(mount.File("one.txt"), content), 0);
    EXPECT_EQ(content, "first block");
    EXPECT_EQ(ReadWhole(mount.File("two.spr"), content), 0);
    EXPECT_EQ(content, std::string(5000, 's'));
    EXPECT_EQ(ReadWhole(mount.File("three.aud"), content), EIO);
    // Nothing is handed out, not even the 5000 bytes that are there: the first read asks for 65536
    // and already reaches past the cut.
    EXPECT_EQ(content, "");
    struct stat status {};
    ASSERT_EQ(::stat(mount.File("three.aud").c_str(), &status), 0);
    EXPECT_EQ(status.st_size, 100000) << "the size the table gives";
    EXPECT_EQ(ReadWhole(mount.File("one.txt"), content), 0) << "the others keep reading";
}

TEST_F(MountTest, AnArchiveReplacedOrChangedAfterMountingGivesEIO) {
    struct Case {
        const char* what;
        // Receives the archive's path and changes the file behind it while the folder is mounted.
        std::function<void(const std::string& archive)> change;
    };
    const std::vector<Case> cases = {
        {"another file renamed over it",
         [](const std::string& path) {
             ASSERT_TRUE(ArchiveBuilder().Add("a.txt", "other").WriteTo(path + ".new"));
             // The path stays valid but leads to another file, while the one that was mounted
             // loses its name.
             ASSERT_EQ(::rename((path + ".new").c_str(), path.c_str()), 0);
         }},
        {"cut in place",
         [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 300), 0); }},
        {"rewritten in place to the same size",
         [this](const std::string& path) {
             std::string other = bytes;
             // Flips one bit of the last byte, which leaves the size as it was.
             other[other.size() - 1] ^= 1;
             // UTIME_OMIT leaves the access time alone; the modification time gets a fixed value
             // far from the present one, so the change does not depend on the clock's resolution.
             struct timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
             ASSERT_TRUE(WriteFile(path, other));
             ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
         }},
        {"rewritten in place with its size and modification time put back",
         [this](const std::string& path) {
             struct stat before {};
             ASSERT_EQ(::stat(path.c_str(), &before), 0);
             std::string other = bytes;
             other[other.size() - 1] ^= 1;
             ASSERT_TRUE(WriteFile(path, other));
             // Puts back what a program can set. The change time cannot be set this way and moves
             // with this very call, so it is what still gives the rewrite away.
             const struct timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
             struct stat after {};
             ASSERT_EQ(::stat(path.c_str(), &after), 0);
             // These two checks guard the case itself: if size or time differed, it would only
             // repeat the one before.
             ASSERT_EQ(after.st_size, before.st_size);
             ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
         }},
        {"removed", [](const std::string& path) { ASSERT_EQ(::unlink(path.c_str()), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each round, as the previous change has left the archive altered or
        // gone.
        Write(ArchiveBuilder().Add("a.txt", "alpha").Add("b.txt", std::string(9000, 'b')));
        MountedFolder changed(folder);
        std::string err;
        ASSERT_EQ(changed.Mount(archive, {}, err), 0) << err;
        std::string content;
        // Read once before the change, so that the kernel may hold the content; the same file must
        // fail afterwards all the same.
        EXPECT_EQ(ReadWhole(changed.File("a.txt"), content), 0);
        EXPECT_EQ(content, "alpha");

        c.change(archive);
        EXPECT_EQ(ReadWhole(changed.File("a.txt"), content), EIO);
        // b.txt has not been read before, so here the error cannot depend on anything kept from an
        // earlier read.
        EXPECT_EQ(ReadWhole(changed.File("b.txt"), content), EIO);
        struct stat status {};
        EXPECT_EQ(::stat(changed.File("b.txt").c_str(), &status), 0) << "the folder stays";
        EXPECT_EQ(Cli({"unmount", folder}).status, 0);
        // The next round mounts on the same folder, so the server of this one has to be gone
        // first.
        EXPECT_TRUE(MountedFolder::WaitFor([&] { return changed.Servers().empty(); }));
    }
}

// The folder goes out in pieces of what the kernel asks for: a folder of
// thousands of names, some long and some repeated, lists every file once,
// named as extract --all names it, with the sizes of the table, the first
// time and again from what the kernel keeps.
TEST_F(MountTest, AFolderOfThousandsListsEveryFileOnceInPieces) {
    ArchiveBuilder builder;
    for (int i = 0; i < 3000; ++i) {
        ArchiveBuilder::Block block;
        // One block in seven, 429 in all, is called again.txt and has to be numbered. The others
        // repeat one letter 1 to 26 times and end in their own number, so they are unique: block
        // 25 of the loop has 26 times f, then .25.
        block.name = i % 7 == 3
                         ? "again.txt"
                         : std::string(1 + i % 26, "abcdefghij"[i % 10]) + "." + std::to_string(i);
        // Sizes run from 0 to 49, with empty files among them.
        block.generatedSize = i % 50;
        builder.Add(block);
    }
    Write(builder);
    MountOrFail();
    const std::string extracted = dir.File("out");
    ASSERT_EQ(Cli({"extract", archive, "--all", "-o", extracted}).status, 0);
    std::map<std::string, off_t> wanted;
    for (const std::string& name : FolderNames(extracted)) {
        struct stat status {};
        ASSERT_EQ(::stat((extracted + "/" + name).c_str(), &status), 0);
        wanted[name] = status.st_size;
    }
    // Confirms the reference before it is used: the repeated names have become files of their own.
    ASSERT_EQ(wanted.size(), 3000u);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::map<std::string, off_t> listed;
        // Counted apart from the map, which would silently merge a name that was listed twice.
        int entries = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            ++entries;
            listed[entry.path().filename().string()] =
                static_cast<off_t>(fs::file_size(entry.path()));
        }
        EXPECT_EQ(entries, 3000) << "every file once";
        // EXPECT_TRUE avoids printing two maps of 3000 entries on a mismatch.
        EXPECT_TRUE(listed == wanted);
    }
}

// A change of the archive is seen through the descriptor kept open: a
// rename of the archive to another name moves its change time too.
TEST_F(MountTest, AnArchiveRenamedAwayGivesEIO) {
    Write(ArchiveBuilder().Add("a.txt", "alpha"));
    MountOrFail();
    std::string content;
    EXPECT_EQ(ReadWhole(mount.File("a.txt"), content), 0);
    EXPECT_EQ(content, "alpha");
    ASSERT_EQ(::rename(archive.c_str(), dir.File("moved.cfs").c_str()), 0);
    // The content was read a moment ago, and a copy kept from then must not be served any more.
    EXPECT_EQ(ReadWhole(mount.File("a.txt"), content), EIO);
}

// The archive's own folder as the mount point: its path then leads into the
// mount, and the blocks must still read from the archive beneath it.
TEST_F(MountTest, AMountOnTheArchivesOwnFolderReadsTheBlocks) {
    Write(ArchiveBuilder().Add("a.txt", "alpha").Add("b.txt", std::string(9000, 'b')));
    MountedFolder own(dir.Path());
    std::string err;
    ASSERT_EQ(own.Mount(archive, {}, err), 0) << err;
    ASSERT_TRUE(own.IsMounted());
    // The archive's own name is not among them: the mount covers the folder, and the path can no
    // longer be used to reach the file.
    EXPECT_EQ(FolderNames(dir.Path()), (std::set<std::string>{"a.txt", "b.txt"}));
    std::string content;
    EXPECT_EQ(ReadWhole(own.File("a.txt"), content), 0);
    EXPECT_EQ(content, "alpha");
    EXPECT_EQ(ReadWhole(own.File("b.txt"), content), 0);
    EXPECT_TRUE(content == std::string(9000, 'b'));
    // Unmounted before the archive is read again, because until then its path leads into the
    // mount.
    const Outcome unmounted = Cli({"unmount", dir.Path()});
    EXPECT_EQ(unmounted.status, 0) << unmounted.err;
    EXPECT_TRUE(MountedFolder::WaitFor([&] { return own.Servers().empty(); }));
    EXPECT_TRUE(ReadFile(archive).value_or("") == bytes) << "the archive is there again";
}

TEST_F(MountTest, UnmountingLeavesNoProcessBehind) {
    Write(ArchiveBuilder().Add("a.txt", "alpha"));
    MountOrFail();
    // Counted before unmounting; otherwise an empty list afterwards could also mean that the
    // server is never found.
    ASSERT_EQ(mount.Servers().size(), 1u) << "the server runs on in the background";
    const Outcome unmounted = Cli({"unmount", folder});
    EXPECT_EQ(unmounted.status, 0) << unmounted.err;
    EXPECT_FALSE(mount.IsMounted());
    // The folder is free as soon as unmount returns, but the server may need a moment longer to
    // end.
    EXPECT_TRUE(MountedFolder::WaitFor([&] { return mount.Servers().empty(); }));

    const Outcome again = Cli({"unmount", folder});
    EXPECT_EQ(again.status, 1) << "nothing is mounted there any more";
    EXPECT_NE(again.err, "");
}

TEST_F(MountTest, InTheForegroundCtrlCAndSIGTERMUnmountCleanly) {
    Write(ArchiveBuilder().Add("a.txt", "alpha"));
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        // In the foreground the server is the child itself, so the test can signal it by its
        // number and collect its exit status.
        CliProcess server({"mount", archive, folder, "-f"});
        // The child starts on its own time; the signal must find a server that has already
        // mounted.
        ASSERT_TRUE(MountedFolder::WaitFor([&] { return mount.IsMounted(); }));
        std::string content;
        EXPECT_EQ(ReadWhole(mount.File("a.txt"), content), 0);
        EXPECT_EQ(content, "alpha");
        ASSERT_EQ(::kill(server.Pid(), signal), 0);
        const Outcome ended = server.Wait();
        // A signal is an ordinary way to end a foreground mount, hence 0 and no message.
        EXPECT_EQ(ended.status, 0) << ended.err;
        EXPECT_EQ(ended.err, "");
        // Checked without waiting: a server that has ended must have taken its mount with it.
        EXPECT_FALSE(mount.IsMounted());
        EXPECT_TRUE(mount.Servers().empty());
    }
}

TEST_F(MountTest, ADamagedDirectoryOrAMissingFolderIsRefusedBeforeMounting) {
    ArchiveBuilder builder;
    builder.Add("a.txt", "alpha").Add("b.txt", "beta");
    // An offset far beyond the end of this small archive, which makes the load fail.
    builder.LastBlock().offsetOverride = 100000000;
    Write(builder);
    const Outcome listed = Cli({"list", archive});
    ASSERT_EQ(listed.status, 1);
    // The text list prints for the same damage is the standard for mount, so the wording can
    // change without touching this test.
    const std::string loadError = listed.err;
    ASSERT_EQ(loadError.rfind("korvex-cli: ", 0), 0u) << loadError;

    std::string err;
    EXPECT_EQ(mount.Mount(archive, {}, err), 1);
    EXPECT_EQ(err, loadError) << "the load's own text";
    EXPECT_FALSE(mount.IsMounted());

    // A sound archive now, so that the refusals below come from the folder and from the option.
    Write(ArchiveBuilder().Add("a.txt", "alpha"));
    MountedFolder nowhere(dir.File("nowhere"));
    EXPECT_EQ(nowhere.Mount(archive, {}, err), 1);
    EXPECT_EQ(err, "korvex-cli: The folder \"" + dir.File("nowhere") + "\" does not exist.\n");
    // An unknown mount option counts as a mistake in the command line, hence 2.
    EXPECT_EQ(mount.Mount(archive, {"-o", "no_such_option"}, err), 2);
    EXPECT_FALSE(mount.IsMounted());
    EXPECT_TRUE(mount.Servers().empty());
}

// What stands at the folder is said as it is: an ordinary file, a mount
// whose program was killed; a link is resolved alike by mount and unmount;
// every message of unmount is the program's own.
TEST_F(MountTest, MountAndUnmountSayWhatStandsAtTheFolder) {
    Write(ArchiveBuilder().Add("a.txt", "alpha"));
    const std::string file = dir.File("file");
    ASSERT_TRUE(WriteFile(file, "not a folder"));
    const Outcome onFile = Cli({"mount", archive, file});
    EXPECT_EQ(onFile.status, 1);
    EXPECT_EQ(onFile.err, "korvex-cli: \"" + file + "\" is an ordinary file, not a folder.\n");

    const Outcome notMounted = Cli({"unmount", folder});
    EXPECT_EQ(notMounted.status, 1);
    EXPECT_EQ(notMounted.err,
              "korvex-cli: Cannot unmount \"" + folder + "\": it is not mounted.\n");

    // A link to the folder: mounted on its target, unmounted by the link.
    const std::string link = dir.File("link");
    ASSERT_EQ(::symlink(folder.c_str(), link.c_str()), 0);
    const Outcome viaLink = Cli({"mount", archive, link});
    ASSERT_EQ(viaLink.status, 0) << viaLink.err;
    // The fixture's mount looks at the target folder and not at the link, so this shows where the
    // mount really landed.
    EXPECT_TRUE(mount.IsMounted());
    std::string content;
    EXPECT_EQ(ReadWhole(link + "/a.txt", content), 0);
    EXPECT_EQ(content, "alpha");
    const Outcome unlinked = Cli({"unmount", link});
    EXPECT_EQ(unlinked.status, 0) << unlinked.err;
    EXPECT_EQ(unlinked.err, "");
    EXPECT_FALSE(mount.IsMounted());
    EXPECT_TRUE(MountedFolder::WaitFor([&] { return mount.Servers().empty(); }));

    // A server killed outright leaves a mount that cannot be read.
    {
        CliProcess server({"mount", archive, folder, "-f"});
        ASSERT_TRUE(MountedFolder::WaitFor([&] { return mount.IsMounted(); }));
        // SIGKILL cannot be caught, so the server has no chance to unmount and the kernel keeps a
        // mount without a program behind it.
        ASSERT_EQ(::kill(server.Pid(), SIGKILL), 0);
        server.Wait();
    }
    // errno is read in the next statement, so no other call may come between the two.
    ASSERT_LT(::open(folder.c_str(), O_RDONLY | O_DIRECTORY), 0);
    ASSERT_EQ(errno, ENOTCONN) << "a dead mount";
    const Outcome onDead = Cli({"mount", archive, folder});
    EXPECT_EQ(onDead.status, 1);
    EXPECT_EQ(onDead.err, "korvex-cli: \"" + folder +
                              "\" is a mount whose program has ended: unmount it first with "
                              "korvex-cli unmount.\n");
    // unmount has to work without a server to answer it, since the folder could not be used again
    // otherwise.
    const Outcome cleared = Cli({"unmount", folder});
    EXPECT_EQ(cleared.status, 0) << cleared.err;
    EXPECT_FALSE(mount.IsMounted());
    const Outcome again = Cli({"mount", archive, folder});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(ReadWhole(mount.File("a.txt"), content), 0);
    EXPECT_EQ(Cli({"unmount", folder}).status, 0);
}

// Every seed of the archive fuzzer mounted in the foreground (so that a
// sanitizer's report would reach standard error) and every file read to its
// end: a file reads the bytes cat gives, or EIO where cat fails.
TEST_F(MountTest, TheFuzzSeedsMountAndReadEndToEnd) {
    const std::string seeds = dir.File("seeds");
    // The seeds are written by a separate program into two folders, of which only the archive one
    // is used here. The quotes keep a path with spaces in one piece.
    const std::string command = std::string(KORVEX_SEEDS_PATH) + " '" + seeds + "/archive' '" +
                                seeds + "/settings' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    int mounted = 0;
    for (const auto& entry : fs::directory_iterator(seeds + "/archive")) {
        const std::string seed = entry.path().string();
        SCOPED_TRACE(seed);
        // Whether list can load the seed decides what is expected of the mount.
        const Outcome listed = Cli({"list", seed, "--json"});
        CliProcess server({"mount", seed, folder, "-f"});
        if (listed.status != 0) {
            // A refused mount ends by itself, so waiting for it needs no signal; its message must
            // be the one list gave.
            const Outcome refused = server.Wait();
            EXPECT_EQ(refused.status, 1);
            EXPECT_EQ(refused.err, listed.err);
            continue;
        }
        ASSERT_TRUE(MountedFolder::WaitFor([&] { return mount.IsMounted(); })) << seed;
        ++mounted;
        const std::set<std::string> names = FolderNames(folder);
        std::size_t block = 0;
        std::string tmp = dir.File("x");
        // An exit status other than 0 is accepted: a seed with an unreadable block extracts only
        // in part, and the loop below judges each file.
        ASSERT_EQ(Cli({"extract", seed, "--all", "-o", tmp, "--overwrite=always"}).status >= 0,
                  true);
        for (const std::string& name : names) {
            std::string content;
            const int failure = ReadWhole(mount.File(name), content);
            EXPECT_TRUE(failure == 0 || failure == EIO) << name << ": " << failure;
            if (failure == 0) {
                // The fallback text turns a file that reads well but was not extracted into a
                // mismatch.
                EXPECT_EQ(content, ReadFile(tmp + "/" + name).value_or("<not extracted>")) << name;
            } else {
                // A block that cannot be read through the mount must not have left a file in the
                // extraction either.
                EXPECT_FALSE(fs::exists(tmp + "/" + name)) << name << " failed to extract too";
            }
            ++block;
        }
        // The next seed extracts into the same folder, where files left over from this one would
        // spoil the checks.
        fs::remove_all(tmp);
        ASSERT_EQ(::kill(server.Pid(), SIGTERM), 0);
        const Outcome ended = server.Wait();
        EXPECT_EQ(ended.status, 0) << ended.err;
        EXPECT_EQ(ended.err, "") << "no sanitizer report";
        EXPECT_FALSE(mount.IsMounted());
    }
    // If every seed were refused, the loop would pass without reading a single file.
    EXPECT_GT(mounted, 3);
}

} // namespace
} // namespace korvex::test
