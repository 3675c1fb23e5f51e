/*
 * Checks the hex listing of a block at three levels: the text of its lines, the parsing of typed
 * offsets, and the reading of a block out of an archive. Lines builds a whole listing in memory,
 * which must equal what the real hexdump prints for a file of the same bytes. The last test writes
 * an archive, loads its tables through FakeScreen, opens blocks by number with HexSource, and
 * compares their lines with ones laid out straight from the archive's bytes.
 */
#include "ArchiveBuilder.h"
#include "FileBytes.h"
#include "TempDir.h"

#include "operations/load/LoadDirectory.h"
#include "viewing/HexLines.h"
#include "viewing/HexSource.h"

#include "FakeScreen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

namespace korvex::test {
namespace {

// What `hexdump -C -v` prints for the file, its last line (the length)
// included, or nullopt when hexdump is not there.
std::optional<std::string> Hexdump(const std::string& path) {
    // The quotes keep a path with spaces in one piece. Without hexdump the shell's complaint is
    // dropped and only the exit status tells.
    const std::string command = "hexdump -C -v '" + path + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return std::nullopt;
    }
    std::string out;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, got);
    }
    // popen succeeds even when the shell can't find the command, so a missing hexdump shows up
    // here as a nonzero status. No output counts as missing too, so inputs must not be empty.
    if (::pclose(pipe) != 0 || out.empty()) {
        return std::nullopt;
    }
    return out;
}

std::string Lines(const std::string& bytes) {
    std::string out;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // For 33 bytes this lays out lines of 16, 16 and 1, then the end line with the length,
    // 00000021.
    for (std::size_t at = 0; at < bytes.size(); at += HexLines::BytesPerLine) {
        HexLines::AppendLine(out, static_cast<int64_t>(at), data + at,
                             std::min<std::size_t>(HexLines::BytesPerLine, bytes.size() - at));
        out += '\n';
    }
    HexLines::AppendEnd(out, static_cast<int64_t>(bytes.size()));
    out += '\n';
    return out;
}

TEST(HexLinesTest, LinesAreWhatHexdumpPrints) {
    TempDir dir;
    std::mt19937 random(3);
    std::string every;
    for (int byte = 0; byte < 256; ++byte) {
        every += static_cast<char>(byte);
    }
    std::string randomBytes;
    for (int i = 0; i < 4000; ++i) {
        randomBytes += static_cast<char>(random() & 0xFF);
    }
    // Every byte value, repeated lines (which hexdump would fold without -v),
    // and every length of a last line.
    std::vector<std::string> inputs = {every, std::string(64, 'A'), randomBytes};
    // Up to 33, so that each length of a short line comes after none and after one full line, and
    // a single byte after two.
    for (std::size_t length = 1; length <= 33; ++length) {
        inputs.push_back(every.substr(0x30, length));
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string path = dir.File("bytes" + std::to_string(i));
        ASSERT_TRUE(WriteFile(path, inputs[i]));
        const std::optional<std::string> expected = Hexdump(path);
        // GTEST_SKIP returns from the test, so the line counts at its end are checked only where
        // hexdump is there.
        if (!expected) {
            GTEST_SKIP() << "hexdump (bsdextrautils) is not installed";
        }
        EXPECT_EQ(Lines(inputs[i]), *expected);
    }
    // The end line is one more; an empty block has none, as hexdump prints none.
    EXPECT_EQ(HexLines::LineCount(0), 0);
    EXPECT_EQ(HexLines::LineCount(-5), 0);
    EXPECT_EQ(HexLines::LineCount(1), 2);
    EXPECT_EQ(HexLines::LineCount(16), 2);
    // 17 bytes fill one line and start a second; the end line makes three.
    EXPECT_EQ(HexLines::LineCount(17), 3);
    EXPECT_EQ(HexLines::ByteLineCount(17), 2);
}

TEST(HexLinesTest, OffsetsInHexOrDecimal) {
    struct Case {
        const char* text;
        bool valid;
        int64_t offset;
    };
    // Hex needs 0x or 0X and at least one digit; blanks may stand around the number but not inside
    // it. INT64_MAX is the largest offset taken, and one more is refused in decimal and in hex
    // alike.
    const Case cases[] = {
        {"0x10", true, 16},
        {"0X1f", true, 31},
        {"  0xABcd ", true, 0xabcd},
        {"100", true, 100},
        {"0", true, 0},
        {"007", true, 7},
        {"0x", false, 0},
        {"", false, 0},
        {"  ", false, 0},
        {"12a", false, 0},
        {"-5", false, 0},
        {"0x1g", false, 0},
        {"1 2", false, 0},
        {"9223372036854775807", true, INT64_MAX},
        {"9223372036854775808", false, 0},
        {"0x8000000000000000", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No valid case gives -1, so an offset left unset would show.
        int64_t offset = -1;
        EXPECT_EQ(HexLines::ParseOffset(c.text, offset), c.valid);
        if (c.valid) {
            EXPECT_EQ(offset, c.offset);
        }
    }
}

TEST(HexSourceTest, ReadsTheBlockAWindowAtATime) {
    TempDir dir;
    ArchiveBuilder builder;
    ArchiveBuilder::Block big;
    big.name = "big.smk";
    // Five full windows and 7 bytes, so both the last window and the last line are short.
    big.generatedSize = 5 * HexSource::WindowSize + 7;
    ArchiveBuilder::Block negative;
    negative.name = "negative.spr";
    negative.data = "xyz";
    negative.endOverride = 10; // its end lies before its start
    ArchiveBuilder::Block outside;
    outside.name = "outside.pal";
    outside.data = "abc";
    outside.endOverride = 1 << 30;
    // The order matters: HexSource::Open counts blocks from 1, so big is block 2 here, while its
    // entry in layout.dataStarts is 1.
    builder.Add("small.txt", "hello").Add(big).Add("empty.aud", "").Add(negative).Add(outside);
    const std::string path = dir.File("a.cfs");
    ArchiveBuilder::Layout layout;
    ASSERT_TRUE(builder.WriteTo(path, &layout));
    const std::string archive = ReadFile(path).value();
    BlockTables tables;
    FakeScreen screen;
    screen.LoadAndLog(path, tables);
    ASSERT_EQ(tables.Count(), 5);

    std::string error;
    HexSource source;
    ASSERT_TRUE(source.Open(tables, 2, error)) << error;
    const std::string data = archive.substr(static_cast<std::size_t>(layout.dataStarts[1]),
                                            static_cast<std::size_t>(big.generatedSize));
    ASSERT_EQ(source.Size(), big.generatedSize);
    ASSERT_EQ(source.LineCount(), (big.generatedSize + 15) / 16 + 1);
    EXPECT_LE(source.BytesRead(), HexSource::WindowSize);
    // Lines anywhere, the last one short, each as laid out from the bytes.
    for (const int64_t line : {int64_t{0}, int64_t{1}, int64_t{4095}, int64_t{4096}, int64_t{9000},
                               source.LineCount() - 2}) {
        SCOPED_TRACE(line);
        const auto offset = static_cast<std::size_t>(line * 16);
        const std::size_t count = std::min<std::size_t>(16, data.size() - offset);
        EXPECT_EQ(source.Line(line),
                  HexLines::Line(static_cast<int64_t>(offset),
                                 reinterpret_cast<const unsigned char*>(data.data()) + offset,
                                 count));
    }
    // The end line follows the last line of bytes: the size as an offset.
    EXPECT_EQ(source.Line(source.LineCount() - 1), "00050007");
    std::string text;
    // Ten lines are asked for but two are left, and the text stops after the end line without an
    // error.
    ASSERT_TRUE(source.AppendLines(text, source.LineCount() - 2, 10, error));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    EXPECT_EQ(text.substr(text.size() - 9), "00050007\n");
    EXPECT_EQ(source.Line(source.LineCount()), "");
    // Scrolling line by line through the whole block reads each byte a few times at most.
    for (int64_t line = 0; line < source.LineCount(); ++line) {
        source.Line(line);
    }
    // The total includes the jumps above. A new window of 65536 bytes for each of the 20482 lines
    // would come to over 1.3 billion bytes, against the 983061 allowed.
    EXPECT_LE(source.BytesRead(), 3 * big.generatedSize);

    HexSource small;
    ASSERT_TRUE(small.Open(tables, 1, error)) << error;
    EXPECT_EQ(small.Line(0), "00000000  68 65 6c 6c 6f                                    |hello|");
    EXPECT_EQ(small.Line(1), "00000005");
    EXPECT_EQ(small.LineCount(), 2);

    // The empty block and the one with a negative size both open without an error and have no
    // lines, not even an end line.
    for (const int32_t block : {3, 4}) {
        HexSource empty;
        EXPECT_TRUE(empty.Open(tables, block, error)) << error;
        EXPECT_EQ(empty.Size(), 0);
        EXPECT_EQ(empty.LineCount(), 0);
    }

    HexSource damaged;
    EXPECT_FALSE(damaged.Open(tables, 5, error));
    // rfind from position 0 can match only at the start, so this checks that the message begins
    // with the block's number.
    EXPECT_EQ(error.rfind("Block 5: ", 0), 0u) << error;
    // Cleared so that the message checked below must come from opening block 6, one past the last.
    error.clear();
    EXPECT_FALSE(damaged.Open(tables, 6, error));
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace korvex::test
