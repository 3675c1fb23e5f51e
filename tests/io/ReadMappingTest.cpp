#include "io/ReadMapping.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace korvex {
namespace {

using test::TempDir;

// The byte at offset i of the file the cases read.
unsigned char ByteAt(int64_t i) {
    return static_cast<unsigned char>((i * 7 + (i >> 12)) & 0xFF);
}

struct WalkCase {
    const char* name;
    int64_t spacing;      // bytes from one record to the next
    int64_t records;      // how many are read, walking forward
    int64_t finalStretch; // the stretch length the walk ends with
    int64_t mostMappings; // at most this many stretches mapped
};

void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << c.name << ": " << c.records << " records " << c.spacing << " bytes apart";
}

class ReadMappingWalk : public ::testing::TestWithParam<WalkCase> {};

// Records far apart make the stretch grow until it holds many of them, so a
// walk over the headers of blocks a few kilobytes long maps a handful of
// stretches instead of one every 50 records; records close together keep
// the first length and with it the memory a stretch can bring in. Every
// byte copied is the file's, whatever the stretch.
TEST_P(ReadMappingWalk, FitsTheStretchToTheSpacing) {
    const WalkCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.File("records.bin");
    const int64_t length = c.spacing * c.records + 64;
    {
        std::string bytes(static_cast<std::size_t>(length), '\0');
        for (int64_t i = 0; i < length; ++i) {
            bytes[static_cast<std::size_t>(i)] = static_cast<char>(ByteAt(i));
        }
        const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(out, 0);
        ASSERT_EQ(::write(out, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(out);
    }
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    ReadMapping mapping;
    mapping.Attach(descriptor, length);
    for (int64_t record = 0; record < c.records; ++record) {
        // Not page-aligned, and some records straddle a stretch's end.
        const int64_t offset = record * c.spacing + 37;
        unsigned char bytes[64];
        ASSERT_EQ(mapping.Copy(offset, sizeof bytes, bytes), ReadMapping::Result::Copied)
            << "record " << record;
        for (int64_t i = 0; i < 64; i += 9) {
            ASSERT_EQ(bytes[i], ByteAt(offset + i)) << "record " << record << " byte " << i;
        }
    }
    EXPECT_EQ(mapping.StretchSize(), c.finalStretch);
    EXPECT_LE(mapping.Mappings(), c.mostMappings);
    mapping.Detach();
    ::close(descriptor);
}

// 4,700 bytes apart: 256 KiB, 512 KiB, ... 4 MiB, then 4 MiB stretches over
// the rest of the 94 MB; a stretch of 256 KiB alone would take 359 mappings.
INSTANTIATE_TEST_SUITE_P(
    Spacings, ReadMappingWalk,
    ::testing::Values(WalkCase{"dense", 100, 40000, ReadMapping::ChunkSize, 16},
                      WalkCase{"scattered", 4700, 20000, ReadMapping::MaxChunkSize, 30}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

// Going back (a second walk) maps the stretch at the record without growing.
TEST(ReadMappingTest, ABackwardStepKeepsTheStretch) {
    TempDir dir;
    const std::string path = dir.File("back.bin");
    const int64_t length = 4 * ReadMapping::ChunkSize;
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(out, 0);
    ASSERT_EQ(::ftruncate(out, length), 0);
    ::close(out);
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    ReadMapping mapping;
    mapping.Attach(descriptor, length);
    unsigned char byte = 1;
    ASSERT_EQ(mapping.Copy(3 * ReadMapping::ChunkSize, 1, &byte), ReadMapping::Result::Copied);
    ASSERT_EQ(mapping.Copy(10, 1, &byte), ReadMapping::Result::Copied);
    EXPECT_EQ(byte, 0);
    EXPECT_EQ(mapping.Mappings(), 2);
    EXPECT_EQ(mapping.StretchSize(), ReadMapping::ChunkSize);
    mapping.Detach();
    ::close(descriptor);
}

} // namespace
} // namespace korvex
