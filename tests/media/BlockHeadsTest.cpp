/*
 * Checks that BlockHeads, which serves the first bytes of blocks from a window over the archive,
 * gives what a direct read of each block gives. A file of random bytes is opened once, and one
 * BlockHeads goes through a list of blocks whose order moves forwards, over the window's edges and
 * back.
 */
#include "MediaFixture.h"

#include "media/identify/BlockHeads.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace korvex::test {
namespace {

using media::BlockBytes;
using media::BlockHeads;

// The first bytes of blocks in the orders a pass meets them, each against
// the block's own read: the window may serve only what lies inside it and
// inside the file.
TEST(BlockHeads, GivesEachBlocksFirstBytesWhereverItLies) {
    TempDir folder;
    const std::string path = folder.File("archive");
    const int64_t fileSize = 3 * BlockHeads::WindowSize + 1000;
    const std::string content = RandomBytes(static_cast<std::size_t>(fileSize), 3);
    std::ofstream(path, std::ios::binary) << content;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    BlockBytes whole;
    ASSERT_TRUE(BlockBytes::OfDescriptor(descriptor, 0, fileSize, whole).IsDone());

    // The window is read from the second block on, which follows the first.
    const int64_t windowEnd = 3128 + BlockHeads::WindowSize;
    // The order of the rows matters, as each read meets the window left by the ones before. The
    // first block ends at 64 + 3000 = 3064, and the second starts 64 bytes later, at 3128.
    const struct {
        const char* what;
        int64_t start;
        int64_t size;
    } blocks[] = {
        {"the first block", 64, 3000},
        {"the next, behind a header", 3128, 100},
        {"an empty block", 3292, 0},
        {"a block larger than a head", 3400, 100000},
        {"one ending at the window's end", windowEnd - 10, 10},
        {"one across the window's end", windowEnd - 2000, 8000},
        {"one before the last", 200, 500},
        {"one far behind the last", windowEnd + BlockHeads::WindowSize, 5000},
        {"one ending at the file's end", fileSize - 700, 700},
        {"one reaching past the file's end", fileSize - 100, 5000},
        {"one back at the start", 0, 4096},
    };
    BlockHeads heads(whole);
    for (const auto& block : blocks) {
        SCOPED_TRACE(block.what);
        BlockBytes bytes;
        ASSERT_TRUE(BlockBytes::OfDescriptor(descriptor, block.start, block.size, bytes).IsDone());
        // The two buffers start with different fill, so a byte that is counted but not written
        // shows up as a difference.
        std::vector<unsigned char> expected(4096, 0xAA);
        std::vector<unsigned char> got(4096, 0x55);
        const int64_t expectedCount = bytes.ReadAt(0, expected.data(), 4096);
        const int64_t count = heads.Read(bytes, got.data(), 4096);
        ASSERT_EQ(count, expectedCount);
        // A negative count would make the iterator ranges below invalid, so the test stops here.
        ASSERT_GE(count, 0);
        EXPECT_EQ(std::string(got.begin(), got.begin() + count),
                  std::string(expected.begin(), expected.begin() + count));
        // Comparing with the content as well catches a mistake that both reads share. Since substr
        // ends with the file, the block starting 100 bytes before the end can pass only with a
        // count of 100 or less.
        EXPECT_EQ(
            std::string(got.begin(), got.begin() + count),
            content.substr(static_cast<std::size_t>(block.start), static_cast<std::size_t>(count)));
    }
    ::close(descriptor);
}

} // namespace
} // namespace korvex::test
