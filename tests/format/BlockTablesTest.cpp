/*
 * Checks that BlockTables gives back, by block number, the values passed to Add, and that it
 * refuses a block whose data range does not fit in 32 bits. Blocks are numbered from 1 in the
 * order they are added, and the lookups rely on that order. The records are built by hand with
 * Entry and Header, except in the last test, which writes an archive and loads it through
 * FakeScreen to measure the memory held per block.
 */
#include "ArchiveBuilder.h"
#include "FakeScreen.h"
#include "TempDir.h"

#include "format/BlockTables.h"
#include "operations/load/LoadDirectory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace korvex::test {
namespace {

// Copies no more than the name field holds and adds no zero byte of its own, so a 32-character
// name fills the field completely and a longer one is cut.
DirEntry Entry(const std::string& name, int32_t length, int32_t offset) {
    DirEntry entry;
    entry.Length = length;
    entry.Offset = offset;
    std::memcpy(entry.Name.data(), name.data(), std::min(name.size(), entry.Name.size()));
    return entry;
}

BlockHeader Header(uint8_t length, int32_t end) {
    BlockHeader header;
    header.HeaderLength = length;
    header.End = end;
    return header;
}

// The name of block i in the tables filled below: every length from 0 to 32.
std::string NameOf(int i) {
    // The resize cuts as well as pads: block 2 is "n2", block 32 is "n32" followed by 29 x's, and
    // block 33 is empty. Names repeat (blocks 1 and 34 are both "n"), so only the number tells
    // blocks apart.
    std::string name = "n" + std::to_string(i);
    name.resize(static_cast<std::size_t>(i % 33), 'x');
    return name;
}

TEST(BlockTablesTest, KeepEveryValueAcrossChunkBoundaries) {
    BlockTables tables;
    // Three full chunks and five blocks of a fourth, so that lookups cross every kind of boundary,
    // including into a partly filled chunk.
    const int count = 3 * BlockTables::ChunkBlocks + 5;
    FileError error;
    for (int i = 1; i <= count; ++i) {
        ASSERT_TRUE(tables.Add(Entry(NameOf(i), 40 + i % 3, 1000 + 10 * i),
                               Header(static_cast<uint8_t>(i % 256), 2000 + 20 * i), error))
            << error.Text;
    }
    ASSERT_EQ(tables.Count(), count);
    // Blocks 32 and 33 have the longest and the empty name; the pairs around multiples of
    // ChunkBlocks are the last block of one chunk and the first of the next.
    for (const int i : {1, 2, 32, 33, BlockTables::ChunkBlocks, BlockTables::ChunkBlocks + 1,
                        2 * BlockTables::ChunkBlocks, 2 * BlockTables::ChunkBlocks + 1, count}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tables.NameOf(i), NameOf(i));
        EXPECT_EQ(tables.EntryLength(i), 40 + i % 3);
        EXPECT_EQ(tables.HeaderOffset(i), 1000 + 10 * i);
        EXPECT_EQ(tables.HeaderLength(i), i % 256);
        EXPECT_EQ(tables.DataEnd(i), 2000 + 20 * i);
        const BlockRange range = tables.RangeOf(i);
        // For block 33 the header offset is 1330 and the header length 33, so the data starts at
        // 1330 + 33 + 4 = 1367; with the end at 2660 the size is 1293.
        EXPECT_EQ(range.Start, 1000 + 10 * i + i % 256 + 4);
        EXPECT_EQ(range.End, 2000 + 20 * i);
        EXPECT_EQ(range.Size, range.End - range.Start);
    }
    EXPECT_TRUE(tables.HasBlock(count));
    EXPECT_FALSE(tables.HasBlock(count + 1));
    EXPECT_FALSE(tables.HasBlock(0));
}

TEST(BlockTablesTest, NamesAreCutAtTheFirstZeroAndFullFieldsKeepAll32) {
    BlockTables tables;
    FileError error;
    // The explicit length 17 carries the bytes after the zero into the field; built from the
    // literal alone, the string would stop at the zero and the cut would go untested.
    ASSERT_TRUE(
        tables.Add(Entry(std::string("intro.smk\0garbage", 17), 40, 100), Header(60, 300), error));
    ASSERT_TRUE(tables.Add(Entry(std::string(32, 'Z'), 40, 100), Header(60, 300), error));
    ASSERT_TRUE(tables.Add(Entry("", 40, 100), Header(60, 300), error));
    ASSERT_TRUE(tables.Add(Entry("caf\xE9.txt", 40, 100), Header(60, 300), error));
    EXPECT_EQ(tables.NameOf(1), "intro.smk");
    EXPECT_EQ(tables.NameOf(2), std::string(32, 'Z'));
    EXPECT_EQ(tables.NameOf(3), "");
    EXPECT_EQ(tables.NameOf(4), "caf\xE9.txt");
}

TEST(BlockTablesTest, ARangeOutsideThe32BitRangeIsRefusedAndLeavesTheTables) {
    BlockTables tables;
    FileError error;
    ASSERT_TRUE(tables.Add(Entry("a", 40, 100), Header(60, 300), error));
    // The start would be 2147483637 + 60 + 4 = 2147483701, past the largest 32-bit value,
    // 2147483647.
    EXPECT_FALSE(tables.Add(Entry("b", 40, 2147483647 - 10), Header(60, 300), error));
    EXPECT_NE(error.Text.find("The data start of the block"), std::string::npos) << error.Text;
    // Here the start, 164, fits, but the smallest 32-bit value less 164 does not.
    EXPECT_FALSE(tables.Add(Entry("c", 40, 100), Header(60, -2147483647 - 1), error));
    EXPECT_NE(error.Text.find("The data size of the block"), std::string::npos) << error.Text;
    // A refused Add must use up neither a number nor room among the names: the next block added
    // below becomes number 2.
    ASSERT_EQ(tables.Count(), 1);
    EXPECT_EQ(tables.NameOf(1), "a");
    // A negative size is kept as it is.
    ASSERT_TRUE(tables.Add(Entry("d", 40, 1000), Header(8, 900), error));
    EXPECT_EQ(tables.RangeOf(2).Size, 900 - 1012);
    EXPECT_EQ(tables.NameOf(2), "d");
}

TEST(BlockTablesTest, ClearKeepsTheArchiveAndEraseForgetsEverything) {
    BlockTables tables;
    tables.ArchivePath = "game.cfs";
    tables.Header.BlockCount = 2;
    FileError error;
    ASSERT_TRUE(tables.Add(Entry("a", 40, 100), Header(60, 300), error));
    tables.Clear();
    EXPECT_EQ(tables.Count(), 0);
    EXPECT_FALSE(tables.HasBlock(1));
    EXPECT_EQ(tables.ArchivePath, "game.cfs");
    // Clear lets go of the memory too, not just the count, and numbering begins at 1 again with
    // the next Add.
    EXPECT_EQ(tables.HeldBytes(), 0u);
    ASSERT_TRUE(tables.Add(Entry("b", 40, 100), Header(60, 300), error));
    EXPECT_EQ(tables.NameOf(1), "b");
    tables.Erase();
    EXPECT_EQ(tables.Count(), 0);
    EXPECT_TRUE(tables.ArchivePath.empty());
    EXPECT_EQ(tables.Header.BlockCount, 0);
}

// What the tables hold on to for a directory of 100,000 blocks with names
// of 13 to 16 characters: the records, the chunks' reserved room and the
// name pools' capacity, everything but the vector of chunks' own few
// bytes. The view keeps nothing per row, so this is the memory a block costs
// beyond Qt's fixed amount.
TEST(BlockTablesTest, AHundredThousandBlocksTakeAtMost80BytesEach) {
    TempDir dir;
    const std::string path = dir.File("many.cfs");
    ArchiveBuilder builder;
    const int count = 100000;
    for (int i = 0; i < count; ++i) {
        // The blocks hold no data, as only their records and names count towards the tables'
        // memory.
        builder.Add("block" + std::to_string(i) + ".txt", "");
    }
    ASSERT_TRUE(builder.WriteTo(path));
    BlockTables tables;
    FakeScreen screen;
    screen.LoadAndLog(path, tables);
    ASSERT_EQ(tables.Count(), count);
    const double perBlock = static_cast<double>(tables.HeldBytes()) / count;
    RecordProperty("bytes_per_block", std::to_string(perBlock));
    EXPECT_LE(perBlock, 80.0);
    // 16 bytes of record and the name itself, with room for the last chunk.
    EXPECT_LE(perBlock, 16.0 + 16.0 + 4.0) << "bytes per block " << perBlock;
}

} // namespace
} // namespace korvex::test
