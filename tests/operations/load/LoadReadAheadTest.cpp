// The load with its records read ahead on a thread of its own against the
// load on one thread: the same rows, calls, tables and outcome wherever the
// archive is damaged or the load is stopped, and never a thread left behind.

#include "OperationsFixture.h"

#include "operations/load/RecordReadAhead.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <filesystem>
#include <new>
#include <thread>

namespace korvex::test {
namespace {

using Row = FakeScreen::Row;

// The threads of this process.
int ThreadCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& task :
         std::filesystem::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

constexpr LoadReadAhead OneThread{INT32_MAX, 1024};
// A ring of 16 records: the reader sleeps at 16 ahead and goes on at 8, so
// its edges lie at blocks 16, 24, 32 and so on.
constexpr LoadReadAhead SmallRing{1, 16};

// What one load left behind.
struct Seen {
    OperationOutcome outcome;
    FakeScreen screen;
    int32_t count = 0;
    int threadsDuringLoad = 0;
};

enum class Damage { None, HeaderOutside, EntryGoesBack, DataSizeOverflows, CountTooLarge };

const char* Name(Damage damage) {
    switch (damage) {
    case Damage::None:
        return "none";
    case Damage::HeaderOutside:
        return "header outside the file";
    case Damage::EntryGoesBack:
        return "entry that goes back";
    case Damage::DataSizeOverflows:
        return "data size outside 32 bits";
    case Damage::CountTooLarge:
        return "count beyond the blocks";
    }
    return "?";
}

// blocks tiny blocks, the k-th (from 1) damaged as asked.
ArchiveBuilder Damaged(int blocks, Damage damage, int k) {
    ArchiveBuilder builder;
    for (int i = 1; i <= blocks; ++i) {
        ArchiveBuilder::Block block;
        block.name = "b" + std::to_string(i) + ".dat";
        block.generatedSize = i % 13;
        if (i == k) {
            switch (damage) {
            case Damage::None:
            case Damage::CountTooLarge:
                break;
            case Damage::HeaderOutside:
                block.offsetOverride = 1 << 26;
                break;
            case Damage::EntryGoesBack:
                block.lengthOverride = -4;
                break;
            case Damage::DataSizeOverflows:
                block.endOverride = INT32_MIN;
                break;
            }
        }
        builder.Add(std::move(block));
    }
    if (damage == Damage::CountTooLarge) {
        builder.BlockCount(blocks + k);
    }
    return builder;
}

class LoadReadAheadTest : public OperationsFixture {
protected:
    Seen LoadWith(const LoadReadAhead& ahead, std::function<void(FakeScreen&, int)> onEvents = {}) {
        Seen seen;
        const int threadsBefore = ThreadCount();
        seen.threadsDuringLoad = threadsBefore; // where no event pass comes
        seen.screen.onEvents = [&](FakeScreen& s, int pass) {
            if (pass == 1) {
                seen.threadsDuringLoad = ThreadCount();
            }
            if (onEvents) {
                onEvents(s, pass);
            }
        };
        BlockTables loaded;
        seen.outcome = seen.screen.LoadAndLog(archivePath, loaded, ahead);
        seen.count = loaded.Count();
        // A joined thread's task may linger in /proc for a moment after the
        // join; one left behind stays.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (ThreadCount() != threadsBefore && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        EXPECT_EQ(ThreadCount(), threadsBefore) << "a thread was left behind";
        seen.threadsDuringLoad -= threadsBefore;
        seen.screen.onEvents = {};
        return seen;
    }

    // Loads the archive at archivePath on one thread and read ahead, and
    // expects the same of both. readerEndsAt: the block at which the reader
    // stops by itself; before it has read that far, it is still there at
    // the first event pass.
    void ExpectTheSameLoad(const LoadReadAhead& ahead, const std::string& what,
                           std::function<void(FakeScreen&, int)> onEvents = {},
                           int readerEndsAt = INT_MAX) {
        const Seen one = LoadWith(OneThread, onEvents);
        const Seen two = LoadWith(ahead, onEvents);
        EXPECT_EQ(one.threadsDuringLoad, 0) << what;
        // At the first pass one record is taken and the ring holds no more
        // than its size.
        if (one.screen.eventPasses > 0 && readerEndsAt > ahead.Records + 1) {
            EXPECT_EQ(two.threadsDuringLoad, 1) << what << ": the records were read ahead";
        } else {
            EXPECT_LE(two.threadsDuringLoad, 1) << what;
        }
        EXPECT_EQ(two.outcome.State, one.outcome.State) << what;
        EXPECT_EQ(two.outcome.Failure, one.outcome.Failure) << what;
        EXPECT_EQ(two.outcome.Error, one.outcome.Error) << what;
        EXPECT_EQ(two.outcome.Sentence(), one.outcome.Sentence()) << what;
        EXPECT_EQ(two.screen.log, one.screen.log) << what;
        EXPECT_EQ(two.count, one.count) << what;
        EXPECT_TRUE(two.screen.rows == one.screen.rows) << what;
        EXPECT_TRUE(two.screen.calls == one.screen.calls) << what;
        EXPECT_TRUE(two.screen.bars == one.screen.bars) << what;
    }
};

// Damage at the reader's edges and away from them, in the records the
// reader checks and in what only the tables check.
TEST_F(LoadReadAheadTest, DamageAtAnyBlockEndsTheLoadAsOnOneThread) {
    constexpr int Blocks = 200;
    for (const Damage damage : {Damage::HeaderOutside, Damage::EntryGoesBack,
                                Damage::DataSizeOverflows, Damage::CountTooLarge}) {
        for (const int k : {1, 2, 15, 16, 17, 24, 25, 32, 33, 199, 200}) {
            ASSERT_TRUE(Damaged(Blocks, damage, k).WriteTo(archivePath));
            const std::string what = std::string(Name(damage)) + " at block " + std::to_string(k);
            // The reader itself stops at a header outside and at an entry
            // that leads nowhere; the rest only the tables find.
            const bool readerFails =
                damage == Damage::HeaderOutside || (damage == Damage::EntryGoesBack && k < Blocks);
            ExpectTheSameLoad(SmallRing, what, {}, readerFails ? k : INT_MAX);
        }
    }
    // The failures are those of the damaged block (spot checks of the table).
    ASSERT_TRUE(Damaged(Blocks, Damage::HeaderOutside, 17).WriteTo(archivePath));
    Seen seen = LoadWith(SmallRing);
    EXPECT_EQ(seen.count, 16);
    EXPECT_EQ(seen.outcome.Sentence().rfind("Block 17: The block header at offset", 0), 0u)
        << seen.outcome.Sentence();
    ASSERT_TRUE(Damaged(Blocks, Damage::DataSizeOverflows, 24).WriteTo(archivePath));
    seen = LoadWith(SmallRing);
    EXPECT_EQ(seen.count, 23);
    EXPECT_NE(seen.outcome.Sentence().find("Block 24: The data size"), std::string::npos)
        << seen.outcome.Sentence();
}

// The same with the load's own settings, at the edges of its ring.
TEST_F(LoadReadAheadTest, DamageInALargeArchiveEndsTheLoadAsOnOneThread) {
    constexpr LoadReadAhead Defaults;
    const int blocks = Defaults.FromBlocks + 100;
    const int ring = Defaults.Records;
    const std::vector<std::pair<Damage, int>> cases = {
        {Damage::None, 0},
        {Damage::HeaderOutside, ring},
        {Damage::EntryGoesBack, ring + 1},
        {Damage::DataSizeOverflows, ring + ring / 2},
        {Damage::HeaderOutside, ring + ring / 2 + 1},
        {Damage::EntryGoesBack, blocks - 1},
        {Damage::CountTooLarge, 1},
    };
    for (const auto& [damage, k] : cases) {
        ASSERT_TRUE(Damaged(blocks, damage, k).WriteTo(archivePath));
        const bool readerFails = damage == Damage::HeaderOutside || damage == Damage::EntryGoesBack;
        ExpectTheSameLoad(Defaults, std::string(Name(damage)) + " at block " + std::to_string(k),
                          {}, readerFails ? k : INT_MAX);
    }
}

TEST_F(LoadReadAheadTest, CancelAtAnyBlockKeepsTheRowsOfOneThread) {
    ASSERT_TRUE(Damaged(200, Damage::None, 0).WriteTo(archivePath));
    for (const int k : {1, 8, 9, 15, 16, 17, 24, 25, 184, 199, 200}) {
        ExpectTheSameLoad(SmallRing, "cancel at block " + std::to_string(k),
                          [k](FakeScreen& s, int pass) { s.cancelled = pass == k; });
        const Seen seen =
            LoadWith(SmallRing, [k](FakeScreen& s, int pass) { s.cancelled = pass == k; });
        EXPECT_TRUE(seen.outcome.IsCancelled());
        ASSERT_EQ(seen.screen.rows.size(), static_cast<std::size_t>(k));
        EXPECT_EQ(seen.screen.rows.back(), (Row{k, "b" + std::to_string(k) + ".dat", k % 13}));
    }
}

TEST_F(LoadReadAheadTest, RunningOutOfMemoryInTheRowsEndsAsOnOneThread) {
    ASSERT_TRUE(Damaged(200, Damage::None, 0).WriteTo(archivePath));
    for (const int k : {1, 16, 17, 25}) {
        ExpectTheSameLoad(SmallRing, "out of memory at block " + std::to_string(k),
                          [k](FakeScreen&, int pass) {
                              if (pass == k) {
                                  throw std::bad_alloc();
                              }
                          });
    }
}

// A source of blocks 1 to count whose entry offset is the block number; it
// throws at block throwAt, and sleeps pause at every record.
class CountingSource : public RecordSource {
public:
    bool Next(int32_t block, DirEntry& entry, BlockHeader& header, FileError&) override {
        asked.fetch_add(1);
        if (block == throwAt) {
            throw std::bad_alloc();
        }
        if (pause.count() > 0) {
            std::this_thread::sleep_for(pause);
        }
        entry = DirEntry{};
        entry.Offset = block;
        header = BlockHeader{};
        header.End = -block;
        return true;
    }
    std::atomic<int> asked{0};
    int32_t throwAt = 0;
    std::chrono::milliseconds pause{0};
};

// Waits up to 10 seconds until the reader sleeps with more than waiting
// records in the ring. (It wakes once half the ring is free, so with more
// than half waiting it does sleep.)
bool UntilTheReaderSleeps(const RecordReadAhead& reader, int64_t waiting) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const auto asleep = [&] { return reader.ReaderSleeps() && reader.Waiting() > waiting; };
    while (!asleep() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return asleep();
}

// The reader goes no further ahead than its ring, however many blocks the
// count claims, and what it gives arrives in order.
TEST(RecordReadAhead, ReadsNoFurtherAheadThanItsRingAndKeepsTheOrder) {
    CountingSource source;
    constexpr int Ring = 64;
    RecordReadAhead reader(source, INT32_MAX, Ring);
    DirEntry entry;
    BlockHeader header;
    FileError error;
    ASSERT_TRUE(reader.Next(entry, header, error));
    EXPECT_EQ(entry.Offset, 1);
    // It sleeps with a full ring, or with a record less where it fell
    // asleep before the first was taken.
    ASSERT_TRUE(UntilTheReaderSleeps(reader, Ring - 2));
    EXPECT_LE(reader.Waiting(), Ring);
    EXPECT_EQ(source.asked.load(), 1 + reader.Waiting());
    // Taking half the ring wakes it; it fills the ring again and sleeps.
    for (int32_t block = 2; block <= 5 * Ring; ++block) {
        ASSERT_TRUE(reader.Next(entry, header, error));
        ASSERT_EQ(entry.Offset, block);
        ASSERT_EQ(header.End, -block);
        ASSERT_LE(reader.Waiting(), Ring);
    }
    ASSERT_TRUE(UntilTheReaderSleeps(reader, Ring / 2));
    EXPECT_LE(reader.Waiting(), Ring);
    EXPECT_EQ(source.asked.load(), 5 * Ring + reader.Waiting());
}

TEST(RecordReadAhead, WhatTheReaderThrowsComesInItsPlace) {
    constexpr int Ring = 8;
    for (const int32_t k : {1, 2, Ring, Ring + 1, 3 * Ring}) {
        CountingSource source;
        source.throwAt = k;
        RecordReadAhead reader(source, 1000, Ring);
        DirEntry entry;
        BlockHeader header;
        FileError error;
        for (int32_t block = 1; block < k; ++block) {
            ASSERT_TRUE(reader.Next(entry, header, error)) << k;
            ASSERT_EQ(entry.Offset, block);
        }
        EXPECT_THROW(reader.Next(entry, header, error), std::bad_alloc) << k;
        EXPECT_EQ(source.asked.load(), k) << "nothing is read after the throw";
    }
}

// Stop ends a reader that sleeps with its ring full and one in the middle of
// slow reads, after at most the record it was reading.
TEST(RecordReadAhead, StopEndsTheReaderAtOnce) {
    {
        CountingSource source;
        RecordReadAhead reader(source, INT32_MAX, 16);
        ASSERT_TRUE(UntilTheReaderSleeps(reader, 8));
        const auto started = std::chrono::steady_clock::now();
        reader.Stop();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
        EXPECT_EQ(source.asked.load(), 16);
    }
    {
        CountingSource source;
        source.pause = std::chrono::milliseconds(20);
        RecordReadAhead reader(source, INT32_MAX, 1024);
        DirEntry entry;
        BlockHeader header;
        FileError error;
        ASSERT_TRUE(reader.Next(entry, header, error));
        const int askedAtStop = source.asked.load();
        reader.Stop();
        EXPECT_LE(source.asked.load(), askedAtStop + 1);
        const int askedAfterStop = source.asked.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        EXPECT_EQ(source.asked.load(), askedAfterStop);
    }
}

} // namespace
} // namespace korvex::test
