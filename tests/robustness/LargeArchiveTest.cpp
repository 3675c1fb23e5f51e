#include "ArchiveBuilder.h"
#include "FileBytes.h"
#include "OperationAudit.h"
#include "TempDir.h"

#include "format/ArchiveFile.h"
#include "format/ByteOrder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace korvex::test {
namespace {

constexpr int64_t Window = ArchiveFile::WindowSize;

// Archives larger than the reader's read-ahead windows, so that records are
// served from both windows, straddle a window's end and force refills in
// every direction. DirectoryModel reads the same bytes without windows.
struct LargeCase {
    std::string name;
    std::function<std::string()> bytes; // made when the case runs
    std::vector<int32_t> bufferSizes = {4096};
};

void PrintTo(const LargeCase& c, std::ostream* os) {
    *os << c.name;
}

ArchiveBuilder ManyBlocks(int count, int64_t dataSize) {
    ArchiveBuilder builder;
    for (int i = 0; i < count; ++i) {
        ArchiveBuilder::Block block;
        block.name = "block" + std::to_string(i) + ".spr";
        block.generatedSize = dataSize;
        block.headerLength = static_cast<uint8_t>(8 + (i * 37) % 240);
        builder.Add(block);
    }
    return builder;
}

// The headers are visited in the order order gives instead of file order.
std::string Reordered(ArchiveBuilder builder, const std::vector<std::size_t>& order) {
    ArchiveBuilder::Layout layout;
    std::string bytes = builder.Build(&layout);
    for (std::size_t i = 0; i < order.size(); ++i) {
        WriteInt32LE(reinterpret_cast<unsigned char*>(bytes.data()) + layout.entryOffsets[i] + 8,
                     static_cast<int32_t>(layout.headerOffsets[order[i]]));
    }
    return bytes;
}

std::vector<LargeCase> LargeCases() {
    std::vector<LargeCase> cases;

    // A directory of 800 entries ends past the first window; an entry
    // straddles its end, and the headers follow in a second window.
    const auto directory = [] { return ManyBlocks(800, 3).Build(); };
    cases.push_back({"LongDirectory", directory});
    for (int64_t cut = Window - 40; cut <= Window + 80; cut += 7) {
        cases.push_back({"LongDirectoryCutTo" + std::to_string(cut), [directory, cut] {
                             return directory().substr(0, static_cast<std::size_t>(cut));
                         }});
    }
    for (std::size_t drop = 1; drop <= 70; drop += 9) {
        cases.push_back({"LongDirectoryShortBy" + std::to_string(drop), [directory, drop] {
                             const std::string bytes = directory();
                             return bytes.substr(0, bytes.size() - drop);
                         }});
    }

    // Blocks of 40000 bytes put every header in another window: the
    // directory's window must survive while the header windows come and go.
    const auto spread = [] { return ManyBlocks(12, 40000); };
    std::vector<std::size_t> backwards;
    std::vector<std::size_t> zigzag;
    for (std::size_t i = 0; i < 12; ++i) {
        backwards.push_back(11 - i);
        zigzag.push_back(i % 2 == 0 ? i / 2 : 11 - i / 2);
    }
    cases.push_back({"SpreadHeaders", [spread] { return spread().Build(); }});
    cases.push_back(
        {"SpreadHeadersBackwards", [spread, backwards] { return Reordered(spread(), backwards); }});
    cases.push_back(
        {"SpreadHeadersZigzag", [spread, zigzag] { return Reordered(spread(), zigzag); }});

    // The last header's record runs past the end and is read from a window
    // that started well before it.
    cases.push_back({"SpreadHeadersLastCut", [spread] {
                         std::string bytes = spread().Build();
                         bytes.resize(bytes.size() - 40000 - 30);
                         return bytes;
                     }});

    // Entries of L = 0 and O = 0 step four bytes at a time through 36000
    // zero bytes, each naming the archive header as its block header. The
    // walk is what matters here; 9000 extractions of the same range would
    // only add time.
    cases.push_back({"ZeroDirectory",
                     [] {
                         std::string bytes =
                             ArchiveBuilder().BlockCount(9000).Add("x", "x").Build().substr(0, 37);
                         bytes.append(36000, '\0');
                         return bytes;
                     },
                     {}});
    return cases;
}

class LargeArchive : public ::testing::TestWithParam<LargeCase> {
protected:
    TempDir dir;
    std::string archivePath = dir.File("large.cfs");
};

TEST_P(LargeArchive, ListsWhatTheBytesHoldAcrossWindowBoundaries) {
    ASSERT_TRUE(WriteFile(archivePath, GetParam().bytes()));
    OperationAudit audit(archivePath, dir.File("block.bin"));
    audit.Run(GetParam().bufferSizes);
    EXPECT_TRUE(audit.Faults().empty()) << audit.Report();
}

INSTANTIATE_TEST_SUITE_P(Cases, LargeArchive, ::testing::ValuesIn(LargeCases()),
                         [](const ::testing::TestParamInfo<LargeCase>& info) {
                             return info.param.name;
                         });

TEST(LargeArchiveShape, CasesReachPastTheWindows) {
    ArchiveBuilder::Layout layout;
    ManyBlocks(800, 3).Build(&layout);
    EXPECT_LT(layout.entryOffsets[743], Window);
    EXPECT_GT(layout.entryOffsets[743] + 44, Window) << "entry 744 straddles the first window";
    ManyBlocks(12, 40000).Build(&layout);
    EXPECT_GT(layout.headerOffsets[1] - layout.headerOffsets[0], Window);
}

} // namespace
} // namespace korvex::test
