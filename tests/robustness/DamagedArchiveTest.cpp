#include "ArchiveBuilder.h"
#include "FileBytes.h"
#include "OperationAudit.h"
#include "TempDir.h"
#include "TmpfsMount.h"

#include "format/ByteOrder.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvex::test {
namespace {

// Three blocks that differ where damage matters: a long text behind the
// builder's usual 64-byte header, an empty block behind the shortest header,
// and a level description behind a mid-sized header with a short entry.
ArchiveBuilder SmallArchive() {
    ArchiveBuilder builder;
    builder.Add("notes.txt", "hello, archive; three blocks follow");
    ArchiveBuilder::Block empty;
    empty.name = "empty.aud";
    empty.headerLength = 8;
    builder.Add(empty);
    ArchiveBuilder::Block level;
    level.name = "level1.ldf";
    level.data = std::string(40, 'L');
    level.headerLength = 20;
    level.entryLength = 8 + 11; // L's field, O and the name with its zero byte
    builder.Add(level);
    return builder;
}

struct DamageCase {
    std::string name;
    std::string bytes;
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name << " (" << c.bytes.size() << " bytes)";
}

std::string WithInt32(std::string bytes, int64_t at, int32_t value) {
    WriteInt32LE(reinterpret_cast<unsigned char*>(bytes.data()) + at, value);
    return bytes;
}

std::vector<DamageCase> DamageCases() {
    ArchiveBuilder::Layout layout;
    const std::string archive = SmallArchive().Build(&layout);
    std::vector<DamageCase> cases;
    for (std::size_t length = 0; length <= archive.size(); ++length) {
        cases.push_back({"CutTo" + std::to_string(length), archive.substr(0, length)});
    }

    const std::vector<std::pair<const char*, int32_t>> values = {
        {"Zero", 0}, {"MinusOne", -1}, {"Max", INT32_MAX}, {"Min", INT32_MIN}};
    std::vector<std::pair<std::string, int64_t>> fields;
    for (int64_t at = 0; at + 4 <= 37; at += 4) {
        fields.emplace_back("HeaderWord" + std::to_string(at), at);
    }
    for (std::size_t i = 0; i < layout.entryOffsets.size(); ++i) {
        const std::string entry = "Entry" + std::to_string(i + 1);
        fields.emplace_back(entry + "L", layout.entryOffsets[i]);
        fields.emplace_back(entry + "O", layout.entryOffsets[i] + 8);
    }
    for (std::size_t i = 0; i < layout.headerOffsets.size(); ++i) {
        fields.emplace_back("Block" + std::to_string(i + 1) + "E", layout.headerOffsets[i] + 8);
    }
    for (const auto& [field, at] : fields) {
        for (const auto& [valueName, value] : values) {
            cases.push_back({field + valueName, WithInt32(archive, at, value)});
        }
    }
    for (std::size_t i = 0; i < layout.headerOffsets.size(); ++i) {
        for (const unsigned char n : {0, 255}) {
            std::string bytes = archive;
            bytes[static_cast<std::size_t>(layout.headerOffsets[i])] = static_cast<char>(n);
            cases.push_back({"Block" + std::to_string(i + 1) + "N" + std::to_string(n), bytes});
        }
    }
    return cases;
}

class DamagedArchive : public ::testing::TestWithParam<DamageCase> {
protected:
    TempDir dir;
    std::string archivePath = dir.File("damaged.cfs");
    std::string outputPath = dir.File("block.bin");
};

// Every damaged archive ends in a listing or an error entry, and each listed
// block extracts or views only bytes of its range inside the archive.
TEST_P(DamagedArchive, EndsInAListingOrAnErrorAndReadsOnlyInsideTheArchive) {
    ASSERT_TRUE(WriteFile(archivePath, GetParam().bytes));
    OperationAudit audit(archivePath, outputPath);
    audit.Run({1, 7, 4096, -1});
    EXPECT_TRUE(audit.Faults().empty()) << audit.Report();
}

// The same archives with Cancel pressed at a step of the load or of each
// extraction, and each extraction going over a file already there: a cancel
// or a failure leaves that file as it was.
TEST_P(DamagedArchive, KeepsTheRulesWhenCancelledAndOverAnExistingOutput) {
    ASSERT_TRUE(WriteFile(archivePath, GetParam().bytes));
    OperationAudit audit(archivePath, outputPath);
    for (const auto& [loadCancel, extractCancel] :
         std::vector<std::pair<int, int>>{{0, 1}, {0, 3}, {2, 0}, {1, 2}}) {
        OperationAudit::Options options;
        options.bufferSizes = {1, 7, 4096, -1};
        options.loadCancelAt = loadCancel;
        options.extractCancelAt = extractCancel;
        options.existingOutput = true;
        audit.Run(options);
        EXPECT_TRUE(audit.Faults().empty())
            << "cancel at " << loadCancel << "/" << extractCancel << ":\n"
            << audit.Report();
    }
}

// ... with a link to another file at the output, which is never written
// through, and in a folder with no inode left, where every extraction fails
// with the old file kept (on a small tmpfs, where one can be mounted).
TEST_P(DamagedArchive, KeepsTheRulesOverALinkAndWithoutRoomForATemporaryFile) {
    ASSERT_TRUE(WriteFile(archivePath, GetParam().bytes));
    OperationAudit::Options options;
    options.bufferSizes = {1, 4096};
    options.extractCancelAt = 2;
    options.linkAtOutput = true;
    OperationAudit linked(archivePath, outputPath);
    linked.Run(options);
    EXPECT_TRUE(linked.Faults().empty()) << "over a link:\n" << linked.Report();

    TmpfsMount disk("size=1m,nr_inodes=8");
    if (!disk.Mounted()) {
        GTEST_SKIP() << disk.Why();
    }
    const std::string full = disk.Path() + "/block.bin";
    ASSERT_TRUE(WriteFile(full, "old"));
    TmpfsMount::UseUpInodes(disk.Path());
    options.linkAtOutput = false;
    options.noTemporary = true;
    OperationAudit cramped(archivePath, full);
    cramped.Run(options);
    EXPECT_TRUE(cramped.Faults().empty()) << "no inode left:\n" << cramped.Report();
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedArchive, ::testing::ValuesIn(DamageCases()),
                         [](const ::testing::TestParamInfo<DamageCase>& info) {
                             return info.param.name;
                         });

// The audit compares the load with DirectoryModel; these outcomes are worked
// out by hand so the model itself is held to the format.
struct Outcome {
    const char* name;
    // The damage done to the small archive (or another archive altogether).
    std::function<std::string(const std::string& archive, const ArchiveBuilder::Layout& layout)>
        damage;
    bool listed;
    std::size_t rows;
    // Extractions and views that completed; -1 where it is not looked at.
    int completed = -1;
    // Block 1 as the load read it, where it is looked at.
    std::optional<int64_t> firstStart = std::nullopt;
    std::optional<int64_t> firstEnd = std::nullopt;
    std::optional<int64_t> firstSize = std::nullopt;
    std::optional<std::string> firstName = std::nullopt;
};

void PrintTo(const Outcome& o, std::ostream* os) {
    *os << o.name;
}

std::vector<Outcome> Outcomes() {
    ArchiveBuilder::Layout small;
    SmallArchive().Build(&small);
    using L = ArchiveBuilder::Layout;
    const auto whole = [](const std::string& a, const L&) { return a; };
    std::vector<Outcome> cases;
    const auto add = [&](Outcome o) { cases.push_back(std::move(o)); };
    add({.name = "WholeArchiveListsAndCopiesEveryBlock",
         .damage = whole,
         .listed = true,
         .rows = 3,
         .completed = 6,
         .firstStart = small.dataStarts[0],
         .firstEnd = small.dataEnds[0],
         .firstName = "notes.txt"});
    add({.name = "LastByteCutStillListsButBlockThreeIsOutOfReach",
         .damage = [](const std::string& a, const L&) { return a.substr(0, a.size() - 1); },
         .listed = true,
         .rows = 3,
         .completed = 4});
    // The first entry's O lies past the end and reads as zero, so block 1's
    // header is the archive header: n is the signature's "K" and E the count.
    add({.name = "CutInsideTheFirstEntryReadsItsOffsetAsZero",
         .damage = [](const std::string& a, const L&) { return a.substr(0, 40); },
         .listed = false,
         .rows = 1,
         .firstStart = 'K' + 4,
         .firstEnd = 3,
         .firstName = ""});
    add({.name = "SecondHeaderOffsetOfMinusOneKeepsTheFirstRow",
         .damage = [](const std::string& a,
                      const L& l) { return WithInt32(a, l.entryOffsets[1] + 8, -1); },
         .listed = false,
         .rows = 1});
    // The empty file is done, the view refuses.
    add({.name = "EndOfMinusOneListsANegativeSize",
         .damage = [](const std::string& a,
                      const L& l) { return WithInt32(a, l.headerOffsets[0] + 8, -1); },
         .listed = true,
         .rows = 3,
         .completed = 5,
         .firstSize = -1 - small.dataStarts[0]});
    add({.name = "EndOfInt32MinOverflowsTheSizeAndFails",
         .damage = [](const std::string& a,
                      const L& l) { return WithInt32(a, l.headerOffsets[0] + 8, INT32_MIN); },
         .listed = false,
         .rows = 0});
    add({.name = "HeaderLength255MovesTheDataStart",
         .damage =
             [](std::string a, const L& l) {
                 a[static_cast<std::size_t>(l.headerOffsets[0])] = static_cast<char>(255);
                 return a;
             },
         .listed = true,
         .rows = 3,
         .firstStart = small.headerOffsets[0] + 259});
    add({.name = "BlockCountOfZeroFailsBeforeAnyRow",
         .damage = [](const std::string& a, const L&) { return WithInt32(a, 8, 0); },
         .listed = false,
         .rows = 0});
    // One block whose entry gives L = -100: a row and the listing, since no
    // further entry is read.
    add({.name = "ALastEntryThatLeadsNowhereIsListed",
         .damage =
             [](const std::string&, const L&) {
                 return WithInt32(ArchiveBuilder().Add("only.txt", "text").Build(), 37, -100);
             },
         .listed = true,
         .rows = 1});
    return cases;
}

class DamagedArchiveOutcome : public ::testing::TestWithParam<Outcome> {
protected:
    TempDir dir;
    std::string archivePath = dir.File("damaged.cfs");
};

TEST_P(DamagedArchiveOutcome, IsTheOneWorkedOutByHand) {
    const Outcome& expected = GetParam();
    ArchiveBuilder::Layout layout;
    const std::string archive = SmallArchive().Build(&layout);
    ASSERT_TRUE(WriteFile(archivePath, expected.damage(archive, layout)));
    OperationAudit audit(archivePath, dir.File("block.bin"));
    audit.Run({4096});
    EXPECT_TRUE(audit.Faults().empty()) << audit.Report();
    EXPECT_EQ(audit.Listed(), expected.listed);
    EXPECT_EQ(audit.Rows(), expected.rows);
    if (expected.completed >= 0) {
        EXPECT_EQ(audit.Completed(), expected.completed);
    }
    const auto& blocks = audit.Model().Blocks();
    if (expected.firstStart || expected.firstEnd || expected.firstSize || expected.firstName) {
        ASSERT_FALSE(blocks.empty());
        if (expected.firstStart) {
            EXPECT_EQ(blocks[0].start, *expected.firstStart);
        }
        if (expected.firstEnd) {
            EXPECT_EQ(blocks[0].end, *expected.firstEnd);
        }
        if (expected.firstSize) {
            EXPECT_EQ(blocks[0].size, *expected.firstSize);
        }
        if (expected.firstName) {
            EXPECT_EQ(blocks[0].name, *expected.firstName);
        }
    }
    if (expected.rows == 3 && expected.completed == 6) {
        // The whole archive: every block where the builder put it.
        ASSERT_EQ(blocks.size(), 3u);
        const char* names[] = {"notes.txt", "empty.aud", "level1.ldf"};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(blocks[i].name, names[i]);
            EXPECT_EQ(blocks[i].start, layout.dataStarts[i]);
            EXPECT_EQ(blocks[i].end, layout.dataEnds[i]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedArchiveOutcome, ::testing::ValuesIn(Outcomes()),
                         [](const ::testing::TestParamInfo<Outcome>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace korvex::test
