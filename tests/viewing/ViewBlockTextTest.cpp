/*
 * Views single blocks of archives written to disk and checks the returned outcome, the text handed
 * back and the entries in the fake screen's log. Each test fills a builder, in some cases
 * overrides the last block's end to damage it, and calls WriteAndLoad before the first view.
 * Blocks are numbered from 1 in the order they were added.
 */
#include "OperationsFixture.h"

#include "viewing/ViewBlockText.h"

#include <filesystem>

namespace korvex::test {
namespace {

class ViewBlockTextTest : public OperationsFixture {
protected:
    bool View(int32_t block) { return screen.ViewAndLog(block, tables, text).IsDone(); }

    // Wants exactly one log entry, so a test that provokes several errors must start each with a
    // new screen. A find at position 0 means the entry starts with the header.
    void ExpectError(const std::string& part) {
        ASSERT_EQ(screen.log.size(), 1u);
        EXPECT_EQ(screen.log[0].rfind("--- Error --------------\r\n", 0), 0u) << screen.log[0];
        EXPECT_NE(screen.log[0].find(part), std::string::npos) << screen.log[0];
        EXPECT_EQ(text, "untouched");
    }

    // A marker that a failed view must leave alone. ExpectError therefore only works while no view
    // in the test has succeeded.
    std::string text = "untouched";
};

// The outcome as a value with the kind of failure; the entry is written from
// it, the block named once.
TEST_F(ViewBlockTextTest, ReturnsTheOutcomeWithTheKindOfFailure) {
    ArchiveBuilder builder;
    builder.Add("a.txt", "text");
    builder.Add("outside.txt", "xyz");
    // An end of 1 << 30 lies far beyond this tiny file, and only the last block gets it, so block
    // 1 must stay viewable.
    builder.LastBlock().endOverride = 1 << 30;
    WriteAndLoad(builder);
    EXPECT_TRUE(screen.ViewAndLog(1, tables, text).IsDone());

    const OperationOutcome none = screen.ViewAndLog(7, tables, text);
    EXPECT_EQ(none.Failure, OperationOutcome::Kind::Block);
    const OperationOutcome outside = screen.ViewAndLog(2, tables, text);
    EXPECT_EQ(outside.Failure, OperationOutcome::Kind::Block);
    EXPECT_EQ(outside.Block, 2);
    ASSERT_EQ(screen.log.size(), 2u);
    EXPECT_EQ(screen.log[1].rfind("--- Error --------------\r\nBlock 2: Its data from offset ", 0),
              0u)
        << screen.log[1];

    // The tables were loaded earlier, so block 1 is still known and the failure moves from the
    // block to the archive.
    std::filesystem::remove(archivePath);
    EXPECT_EQ(screen.ViewAndLog(1, tables, text).Failure, OperationOutcome::Kind::Archive);
}

TEST_F(ViewBlockTextTest, GivesEveryDataByteInOrder) {
    // The explicit length 6 is needed because the first byte is zero; without it the string would
    // be empty.
    const std::string binary("\x00\x01\xE9\xFF\r\n", 6);
    WriteAndLoad(ArchiveBuilder()
                     .Add("lines.txt", "ab\r\nc")
                     .Add("end.ldf", "END")
                     .Add("empty.txt", "")
                     .Add("binary.txt", binary));
    ASSERT_TRUE(View(1));
    EXPECT_EQ(text, "ab\r\nc");
    ASSERT_TRUE(View(2));
    EXPECT_EQ(text, "END");
    ASSERT_TRUE(View(3));
    // The text still held "END" here, so a view of an empty block must clear it.
    EXPECT_EQ(text, "");
    ASSERT_TRUE(View(4));
    EXPECT_EQ(text, binary);
    EXPECT_TRUE(screen.log.empty());
    EXPECT_TRUE(screen.calls.empty()) << "a view shows no progress";
}

TEST_F(ViewBlockTextTest, NegativeSizeFailsWithoutReading) {
    ArchiveBuilder builder;
    builder.Add("neg.txt", "abc");
    ArchiveBuilder::Layout probe;
    // A first build only tells where the data starts. With a start of 100 the end becomes 99,
    // giving the size -1.
    builder.Build(&probe);
    builder.LastBlock().endOverride = static_cast<int32_t>(probe.dataStarts[0] - 1);
    WriteAndLoad(builder);
    EXPECT_FALSE(View(1));
    ExpectError("Block 1: Its data size is negative (-1 bytes).");
}

TEST_F(ViewBlockTextTest, RangePastTheEndFails) {
    ArchiveBuilder builder;
    builder.Add("long.txt", "abc");
    builder.LastBlock().endOverride = 1 << 30;
    WriteAndLoad(builder);
    EXPECT_FALSE(View(1));
    ExpectError("Block 1: Its data from offset");
}

TEST_F(ViewBlockTextTest, UnknownBlockAndMissingArchiveFail) {
    WriteAndLoad(ArchiveBuilder().Add("a.txt", "a"));
    EXPECT_FALSE(View(2));
    ExpectError("There is no block 2 in the loaded directory.");
    screen = FakeScreen{};
    EXPECT_FALSE(View(0));
    ExpectError("There is no block 0");
    screen = FakeScreen{};
    std::filesystem::remove(archivePath);
    EXPECT_FALSE(View(1));
    ExpectError("No such file or directory");
}

TEST_F(ViewBlockTextTest, ReadsTheLoadedArchiveNotAnotherOne) {
    WriteAndLoad(ArchiveBuilder().Add("a.txt", "from the loaded archive"));
    // Another archive elsewhere changes nothing: the tables name their file.
    ASSERT_TRUE(ArchiveBuilder().Add("a.txt", "other").WriteTo(dir.File("other.cfs")));
    ASSERT_TRUE(View(1));
    EXPECT_EQ(text, "from the loaded archive");
}

} // namespace
} // namespace korvex::test
