// The piece buffer of an extraction is never larger than the setting nor
// than the block, and it is only made where the kernel cannot copy the
// pieces itself, and it starts at a page boundary. This executable replaces
// the array allocation functions and posix_memalign to see every buffer the
// extraction asks for.

#include "OperationsFixture.h"

#include "io/PosixFile.h"
#include "operations/extract/ExtractBlock.h"

#include <cerrno>
#include <cstdlib>
#include <new>
#include <unistd.h>

namespace {

bool tracking = false;
// The largest page-aligned buffer, and the largest array from new[], asked
// for while tracking.
std::size_t largest = 0;
std::size_t largestArray = 0;

void* Allocate(std::size_t size) {
    if (tracking && size > largestArray) {
        largestArray = size;
    }
    return std::malloc(size == 0 ? 1 : size);
}

} // namespace

// Buffers that must start at a page boundary come from here; an alignment
// below the page size would let a misaligned piece buffer through.
extern "C" int posix_memalign(void** memory, std::size_t alignment, std::size_t size) {
    if (tracking && alignment < static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))) {
        return EINVAL;
    }
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    void* block = std::aligned_alloc(alignment, rounded);
    if (block == nullptr) {
        return ENOMEM;
    }
    if (tracking && size > largest) {
        largest = size;
    }
    *memory = block;
    return 0;
}

void* operator new[](std::size_t size) {
    if (void* memory = Allocate(size)) {
        return memory;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}

namespace korvex::test {
namespace {

struct BufferCase {
    int64_t blockSize;
    int32_t bufferSize;
    std::size_t expectedBuffer;
};

void PrintTo(const BufferCase& c, std::ostream* os) {
    *os << c.blockSize << " bytes at " << c.bufferSize;
}

class PieceBuffer : public OperationsFixture, public ::testing::WithParamInterface<BufferCase> {
protected:
    void TearDown() override {
        PosixFile::AllowKernelCopy(true);
        OperationsFixture::TearDown();
    }
};

// The kernel copies the pieces of a block whose data starts at the same
// place within a page as the output file (offset 0); any other block is read
// and written through the buffer, which is faster there, as is every block
// when the kernel cannot copy.
TEST_P(PieceBuffer, IsNeededOnlyWhereTheKernelDoesNotCopy) {
    const BufferCase& c = GetParam();
    for (const bool aligned : {true, false}) {
        // A first block moves the second one's data to a page boundary, or
        // one byte past it.
        const auto build = [&](int64_t padding) {
            ArchiveBuilder builder;
            ArchiveBuilder::Block pad;
            pad.name = "pad.dat";
            pad.data = std::string(static_cast<std::size_t>(padding), 'p');
            builder.Add(pad);
            ArchiveBuilder::Block block;
            block.name = "block.dat";
            block.generatedSize = c.blockSize;
            builder.Add(block);
            return builder;
        };
        ArchiveBuilder::Layout probe;
        build(1).Build(&probe);
        const int64_t padding =
            (4096 - (probe.dataStarts[1] - 1) % 4096) % 4096 + (aligned ? 0 : 1);
        screen = FakeScreen{};
        WriteAndLoad(build(padding == 0 ? 4096 : padding));
        ASSERT_EQ(layout.dataStarts[1] % 4096 == 0, aligned);
        const std::string output = dir.File("out.dat");

        for (const bool kernelCopy : {true, false}) {
            PosixFile::AllowKernelCopy(kernelCopy);
            screen = FakeScreen{};
            largest = 0;
            largestArray = 0;
            tracking = true;
            screen.ExtractAndLog(2, output, tables, c.bufferSize);
            tracking = false;

            ASSERT_EQ(screen.log.size(), 1u);
            EXPECT_EQ(screen.log[0].rfind("--- Done", 0), 0u) << screen.log[0];
            EXPECT_EQ(ReadFile(output), ReadFile(archivePath)
                                            ->substr(static_cast<std::size_t>(layout.dataStarts[1]),
                                                     static_cast<std::size_t>(c.blockSize)));
            // The kernel's copy needs no buffer; reading and writing takes
            // the smaller of the setting and the block, never more.
            EXPECT_EQ(largest, kernelCopy && aligned ? 0u : c.expectedBuffer)
                << "aligned " << aligned << ", kernel copy allowed " << kernelCopy;
            EXPECT_EQ(largestArray, 0u) << "a piece buffer that need not start at a page";
            EXPECT_EQ(static_cast<std::size_t>(screen.bars.size()),
                      static_cast<std::size_t>((c.blockSize + c.bufferSize - 1) / c.bufferSize))
                << "one report a piece";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PieceBuffer,
                         ::testing::Values(BufferCase{300, 2147483647, 300},
                                           BufferCase{100000, 2048, 2048},
                                           BufferCase{4096, 4096, 4096}, BufferCase{10, 1, 1}));

} // namespace
} // namespace korvex::test
