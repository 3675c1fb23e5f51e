#include "format/ArchiveFile.h"

#include "ArchiveBuilder.h"
#include "FileBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace korvex {
namespace {

using test::TempDir;

class ArchiveFileTest : public ::testing::Test {
protected:
    TempDir dir;
    FileError error;
    std::string path = dir.File("a.cfs");
};

// The code is errno's where a system call failed, 0 for a refused kind of
// file, so callers branch on it and never on the text.
TEST_F(ArchiveFileTest, OpenFailsWithACodeAndADescriptionForMissingFilesAndFolders) {
    ArchiveFile file;
    EXPECT_FALSE(file.Open(dir.File("missing.cfs"), error));
    EXPECT_EQ(error.Code, ENOENT);
    EXPECT_NE(error.Text.find("No such file or directory"), std::string::npos) << error.Text;
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Open(dir.Path(), error));
    EXPECT_EQ(error.Code, 0);
    EXPECT_NE(error.Text.find("folder"), std::string::npos) << error.Text;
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
    EXPECT_EQ(entry.Length, 0x11111107);
    EXPECT_EQ(entry.Offset, 0x00001111); // bytes 98, 99 then two zeros
    EXPECT_EQ(entry.CutName(), "");
    BlockHeader header;
    ASSERT_TRUE(file.ReadBlockHeader(99, header, error));
    EXPECT_EQ(header.HeaderLength, 0x11);
    EXPECT_EQ(header.End, 0);
}

TEST_F(ArchiveFileTest, RecordStartingOutsideTheFileFails) {
    ASSERT_TRUE(WriteFile(path, std::string(100, 'x')));
    ArchiveFile file;
    ASSERT_TRUE(file.Open(path, error));
    DirEntry entry;
    for (const int32_t offset : {100, 101, 1 << 30, -1, INT32_MIN}) {
        EXPECT_FALSE(file.ReadDirEntry(offset, entry, error)) << offset;
        EXPECT_NE(error.Text.find("offset " + std::to_string(offset) +
                                  " starts outside the archive, which is 100 bytes long"),
                  std::string::npos)
            << error.Text;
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
    ASSERT_TRUE(file.ReadBytes(250, 50, out, error));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 50), bytes.substr(250));
    EXPECT_FALSE(file.ReadBytes(251, 50, out, error));
    EXPECT_FALSE(file.ReadBytes(-1, 2, out, error));
    EXPECT_NE(error.Text.find("lies outside the archive"), std::string::npos);
}

// The directory is read ahead within itself; each block header costs its 64
// bytes and nothing more, from the mapping or by one read call each.
TEST_F(ArchiveFileTest, DirectoryWalkReadsTheRecordsOnly) {
    constexpr int Blocks = 2000;
    ArchiveBuilder builder;
    for (int i = 0; i < Blocks; ++i) {
        builder.Add("b" + std::to_string(i) + ".dat", std::string(1000, 'd'));
    }
    ArchiveBuilder::Layout layout;
    ASSERT_TRUE(builder.WriteTo(path, &layout));
    const int64_t directory = layout.headerOffsets[0] - 37;
    for (const bool mapped : {true, false}) {
        ArchiveFile file;
        ASSERT_TRUE(file.Open(path, error));
        file.UseMapping(mapped);
        ArchiveHeader archiveHeader;
        ASSERT_TRUE(file.ReadArchiveHeader(archiveHeader, error));
        for (int i = 0; i < Blocks; ++i) {
            DirEntry entry;
            ASSERT_TRUE(
                file.ReadDirEntry(static_cast<int32_t>(layout.entryOffsets[i]), entry, error));
            BlockHeader header;
            ASSERT_TRUE(file.ReadBlockHeader(entry.Offset, header, error));
            ASSERT_EQ(header.End, layout.dataEnds[i]);
            ASSERT_EQ(entry.CutName(), "b" + std::to_string(i) + ".dat");
        }
        EXPECT_EQ(file.Mapped(), mapped);
        // The first window may run past the directory before any block
        // header is known; all others stop where the blocks begin.
        EXPECT_LE(file.BytesRead(), 37 + directory + 64 * Blocks + ArchiveFile::WindowSize)
            << mapped;
        EXPECT_GE(file.BytesRead(), 64 * Blocks);
        const int64_t windows = directory / ArchiveFile::WindowSize + 2;
        EXPECT_LE(file.ReadCalls(), mapped ? windows : windows + Blocks) << mapped;
    }
}

TEST_F(ArchiveFileTest, ABlockHeaderNearTheEndTakesWhatTheFileHolds) {
    ASSERT_TRUE(WriteFile(path, std::string(1000, '\x22')));
    for (const bool mapped : {true, false}) {
        ArchiveFile file;
        ASSERT_TRUE(file.Open(path, error));
        file.UseMapping(mapped);
        BlockHeader header;
        ASSERT_TRUE(file.ReadBlockHeader(990, header, error));
        EXPECT_EQ(header.HeaderLength, 0x22);
        EXPECT_EQ(header.End, 0x00002222) << "bytes 998, 999, then zeros";
        EXPECT_EQ(file.BytesRead(), 10) << mapped;
    }
}

// A mapped archive that is cut shorter while it is read gives a failure, not
// the end of the program.
TEST_F(ArchiveFileTest, AMappedArchiveCutShorterFailsTheRead) {
    ASSERT_TRUE(WriteFile(path, std::string(64 * 1024, 'x')));
    ArchiveFile file;
    ASSERT_TRUE(file.Open(path, error));
    BlockHeader header;
    ASSERT_TRUE(file.ReadBlockHeader(100, header, error));
    ASSERT_TRUE(file.Mapped());
    std::filesystem::resize_file(path, 100);
    EXPECT_FALSE(file.ReadBlockHeader(50000, header, error));
    EXPECT_NE(error.Text.find("ended at offset 50000"), std::string::npos) << error.Text;
    EXPECT_TRUE(file.ReadBlockHeader(0, header, error)) << "the first page is still there";
}

// Small data reads in increasing order come from the read-ahead, one read
// call a megabyte, each with exactly the file's bytes; a read larger than
// the limit, or back before the buffer, is still exact; a file cut shorter
// meanwhile fails the read that needs the missing bytes, naming the offset.
TEST_F(ArchiveFileTest, ReadAheadServesSmallReadsExactly) {
    std::string bytes(3 * ArchiveFile::ReadAheadSize + 1234, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>((i * 131 + (i >> 10)) & 0xFF);
    }
    ASSERT_TRUE(WriteFile(path, bytes));
    ArchiveFile file;
    ASSERT_TRUE(file.Open(path, error));
    file.ReadAheadData(true);
    std::string got(ArchiveFile::ReadAheadLimit + 1, '\0');
    auto* into = reinterpret_cast<unsigned char*>(got.data());
    int32_t offset = 0;
    for (int32_t size = 1; offset + size <= static_cast<int32_t>(bytes.size());
         size = size % 9000 + 977) {
        ASSERT_TRUE(file.ReadBytes(offset, size, into, error)) << error.Text;
        ASSERT_EQ(got.substr(0, static_cast<std::size_t>(size)),
                  bytes.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(size)))
            << "at " << offset;
        offset += size + 13;
    }
    EXPECT_LE(file.ReadCalls(), 8) << "one read call per megabyte or so";

    const int32_t large = ArchiveFile::ReadAheadLimit + 1;
    ASSERT_TRUE(file.ReadBytes(5, large, into, error));
    EXPECT_EQ(got, bytes.substr(5, static_cast<std::size_t>(large)));
    ASSERT_TRUE(file.ReadBytes(7, 100, into, error));
    EXPECT_EQ(got.substr(0, 100), bytes.substr(7, 100));

    std::filesystem::resize_file(path, 2 * ArchiveFile::ReadAheadSize);
    EXPECT_FALSE(file.ReadBytes(2 * ArchiveFile::ReadAheadSize - 10, 100, into, error));
    EXPECT_NE(error.Text.find("ended at offset " + std::to_string(2 * ArchiveFile::ReadAheadSize)),
              std::string::npos)
        << error.Text;
}

} // namespace
} // namespace korvex
