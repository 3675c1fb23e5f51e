/*
 * Checks reading an archive at its edges and the cost of walking its directory. Each test writes a
 * file into a temporary folder, opens it and reads records or raw bytes at chosen offsets. Records
 * that start inside the file may run past its end and are filled up with zeros, whereas raw byte
 * ranges must fit entirely.
 */
#include "archive/ArchiveFile.h"

#include "ArchiveBuilder.h"
#include "FileBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace korvex {
namespace {

using test::TempDir;

class ArchiveFileTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string error;
    // Initialized from dir, so it must stay declared after it.
    std::string path = dir.File("a.cfs");
};

TEST_F(ArchiveFileTest, OpenFailsWithADescriptionForMissingFilesAndFolders) {
    ArchiveFile file;
    EXPECT_FALSE(file.Open(dir.File("missing.cfs"), error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_FALSE(file.IsOpen());
    // Opening a folder for reading succeeds on Linux at the system call, so this refusal needs a
    // check of its own.
    EXPECT_FALSE(file.Open(dir.Path(), error));
    EXPECT_NE(error.find("folder"), std::string::npos) << error;
}

TEST_F(ArchiveFileTest, RecordRunningPastTheEndGetsZeros) {
    std::string bytes(100, '\x11');
    bytes[90] = 7; // the L field of an entry 10 bytes before the end
    ASSERT_TRUE(WriteFile(path, bytes));
    ArchiveFile file;
    ASSERT_TRUE(file.Open(path, error));
    EXPECT_EQ(file.Size(), 100);
    DirEntry entry;
    ASSERT_TRUE(file.ReadDirEntry(90, entry, error));
    // Little-endian: bytes 90 to 93 are 07 11 11 11, giving 0x11111107.
    EXPECT_EQ(entry.Length, 0x11111107);
    EXPECT_EQ(entry.Offset, 0x00001111); // bytes 98, 99 then two zeros
    EXPECT_EQ(entry.CutName(), "");
    BlockHeader header;
    // Byte 99 is the last one, so only the header's first byte is real and End lies wholly in the
    // zeros.
    ASSERT_TRUE(file.ReadBlockHeader(99, header, error));
    EXPECT_EQ(header.HeaderLength, 0x11);
    EXPECT_EQ(header.End, 0);
}

TEST_F(ArchiveFileTest, RecordStartingOutsideTheFileFails) {
    ASSERT_TRUE(WriteFile(path, std::string(100, 'x')));
    ArchiveFile file;
    ASSERT_TRUE(file.Open(path, error));
    DirEntry entry;
    // 100 is the first offset outside, as 99 is still accepted above; the negative ones must not
    // pass as small or wrapped values.
    for (const int32_t offset : {100, 101, 1 << 30, -1, INT32_MIN}) {
        EXPECT_FALSE(file.ReadDirEntry(offset, entry, error)) << offset;
        EXPECT_NE(error.find("offset " + std::to_string(offset) +
                             " starts outside the archive, which is 100 bytes long"),
                  std::string::npos)
            << error;
    }
    ArchiveHeader header;
    ASSERT_TRUE(WriteFile(path, ""));
    ASSERT_TRUE(file.Open(path, error));
    EXPECT_FALSE(file.ReadArchiveHeader(header, error)) << "an empty file has no header";
}

TEST_F(ArchiveFileTest, ByteRangesMustLieInsideTheFile) {
    std::string bytes;
    for (int i = 0; i < 300; ++i) {
        bytes.push_back(static_cast<char>(i));
    }
    ASSERT_TRUE(WriteFile(path, bytes));
    ArchiveFile file;
    ASSERT_TRUE(file.Open(path, error));
    unsigned char out[300];
    // 250 + 50 = 300 ends exactly at the file's end and is allowed; 251 + 50 = 301 is one byte too
    // far and fails instead of being zero-filled.
    ASSERT_TRUE(file.ReadBytes(250, 50, out, error));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 50), bytes.substr(250));
    EXPECT_FALSE(file.ReadBytes(251, 50, out, error));
    EXPECT_FALSE(file.ReadBytes(-1, 2, out, error));
    EXPECT_NE(error.find("lies outside the archive"), std::string::npos);
}

TEST_F(ArchiveFileTest, DirectoryWalkIsServedByWindowsNotOneReadPerRecord) {
    ArchiveBuilder builder;
    for (int i = 0; i < 2000; ++i) {
        builder.Add("b" + std::to_string(i) + ".dat", std::string(10, 'd'));
    }
    ArchiveBuilder::Layout layout;
    ASSERT_TRUE(builder.WriteTo(path, &layout));
    ArchiveFile file;
    ASSERT_TRUE(file.Open(path, error));
    // Alternates between an entry and its block's header, 4000 records in all, so the reads jump
    // between two regions of the file at every step.
    for (int i = 0; i < 2000; ++i) {
        DirEntry entry;
        ASSERT_TRUE(file.ReadDirEntry(static_cast<int32_t>(layout.entryOffsets[i]), entry, error));
        BlockHeader header;
        ASSERT_TRUE(file.ReadBlockHeader(entry.Offset, header, error));
        ASSERT_EQ(header.End, layout.dataEnds[i]);
        ASSERT_EQ(entry.CutName(), "b" + std::to_string(i) + ".dat");
    }
    // 88 KB of entries and 148 KB of block headers and data: a few windows each.
    EXPECT_LE(file.ReadCalls(), 12) << "records must not cost a read each";
}

} // namespace
} // namespace korvex
