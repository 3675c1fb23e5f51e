/*
 * Checks how the 64-byte header records and the directory entry are decoded from raw bytes, how a
 * name is cut at its first zero byte, and how a block's data range is computed. The decoding test
 * reuses one buffer for three record types, so its steps depend on the bytes written before them.
 * The range cases run as a parameterised test, on both sides of the 32-bit limits.
 */
#include "format/ArchiveHeader.h"
#include "format/BlockHeader.h"
#include "format/BlockRange.h"
#include "format/ByteOrder.h"
#include "format/DirEntry.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <string>

namespace korvex {
namespace {

TEST(Records, DecodeLittleEndianFieldsAtTheirOffsets) {
    std::array<unsigned char, 64> bytes{};
    // Each byte holds 0xA0 plus its own offset, at most 0xDF, so a field read from the wrong place
    // shows up as a wrong value.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<unsigned char>(0xA0 + i);
    }
    WriteInt32LE(bytes.data() + 8, -2);
    const ArchiveHeader header = ArchiveHeader::Decode(bytes.data());
    EXPECT_EQ(header.BlockCount, -2);
    EXPECT_EQ(header.Field0[0], 0xA0);
    EXPECT_EQ(header.Field32[4], 0xA0 + 36);

    WriteInt32LE(bytes.data() + 0, 0x01020304);
    WriteInt32LE(bytes.data() + 8, INT32_MIN);
    const DirEntry entry = DirEntry::Decode(bytes.data());
    EXPECT_EQ(entry.Length, 0x01020304);
    EXPECT_EQ(entry.Offset, INT32_MIN);
    // Where plain char is signed, 0xAC would compare as -84 without the cast.
    EXPECT_EQ(static_cast<unsigned char>(entry.Name[0]), 0xA0 + 12);
    EXPECT_EQ(static_cast<unsigned char>(entry.Name[31]), 0xA0 + 43);

    // Replaces only the low byte of the length written above; 255 also shows that the header
    // length is read as unsigned.
    bytes[0] = 255;
    WriteInt32LE(bytes.data() + 8, 0x7FFFFFFF);
    const BlockHeader block = BlockHeader::Decode(bytes.data());
    EXPECT_EQ(block.HeaderLength, 255);
    EXPECT_EQ(block.End, 0x7FFFFFFF);
    EXPECT_EQ(block.Field60[3], 0xA0 + 63);
}

DirEntry EntryWithName(const std::string& field) {
    std::array<unsigned char, DirEntry::RecordSize> bytes{};
    // The name field starts at byte 12 of the record. The copy has no bounds check, so callers
    // must pass at most 32 bytes; shorter names are followed by the array's zeros.
    std::copy(field.begin(), field.end(), bytes.begin() + 12);
    return DirEntry::Decode(bytes.data());
}

TEST(Records, NameIsCutAtTheFirstZeroByte) {
    EXPECT_EQ(EntryWithName(std::string("intro.smk\0garbage", 17)).CutName(), "intro.smk");
    EXPECT_EQ(EntryWithName(std::string("\0abc", 4)).CutName(), "");
    const std::string full(32, 'N');
    EXPECT_EQ(EntryWithName(full).CutName(), full) << "no zero byte: all 32 characters";
    EXPECT_EQ(EntryWithName(std::string("caf\xE9.txt", 8)).CutName(), "caf\xE9.txt");
}

// One input and its expected outcome; start and size are compared only when ok is true.
struct RangeCase {
    int32_t offset;
    uint8_t n;
    int32_t end;
    bool ok;
    int32_t start;
    int32_t size;
};

// GoogleTest finds this by argument-dependent lookup when it prints a case. The int conversion
// matters because a uint8_t would be streamed as a character.
void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << "O=" << c.offset << " n=" << int(c.n) << " E=" << c.end;
}

class BlockRanges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(BlockRanges, StartIsOffsetPlusNPlusFourAndSizeIsEndLessStart) {
    const RangeCase& c = GetParam();
    DirEntry entry;
    entry.Offset = c.offset;
    BlockHeader header;
    header.HeaderLength = c.n;
    header.End = c.end;
    BlockRange range;
    FileError error;
    ASSERT_EQ(BlockRange::Compute(entry, header, range, error), c.ok) << error.Text;
    if (c.ok) {
        EXPECT_EQ(range.Start, c.start);
        EXPECT_EQ(range.Size, c.size);
        EXPECT_EQ(range.End, c.end);
    } else {
        EXPECT_NE(error.Text.find("32-bit range"), std::string::npos) << error.Text;
    }
}

// The fifth and sixth cases sit on the limit: INT32_MAX - 4 plus 4 is exactly INT32_MAX, and one
// more is refused. In the last, the start is 4 and INT32_MIN - 4 does not fit.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockRanges,
    ::testing::Values(RangeCase{1000, 60, 1564, true, 1064, 500},
                      RangeCase{1000, 255, 1259, true, 1259, 0},  // n = 255, E = S
                      RangeCase{1000, 60, 1000, true, 1064, -64}, // E < S
                      RangeCase{-10, 0, 0, true, -6, 6},
                      RangeCase{INT32_MAX - 4, 0, INT32_MAX, true, INT32_MAX, 0},
                      RangeCase{INT32_MAX - 3, 0, 0, false, 0, 0}, // S overflows
                      RangeCase{0, 0, INT32_MIN, false, 0, 0}));   // E - S overflows

} // namespace
} // namespace korvex
