/*
 * Builds a fixed list of named archives in memory, each with its own ArchiveBuilder: plain ones,
 * some with unusual or false fields, one cut short and two large ones. Nothing is random, so each
 * call gives the same bytes.
 */
#include "ArchiveSeeds.h"

#include "ArchiveBuilder.h"

#include <climits>

namespace korvex::test {

std::vector<std::pair<std::string, std::string>> ArchiveSeeds() {
    std::vector<std::pair<std::string, std::string>> seeds;

    ArchiveBuilder plain;
    plain.Add("music.aud", std::string(300, 'a')).Add("intro.smk", "vv").Add("empty.txt", "");
    seeds.emplace_back("plain", plain.Build());

    ArchiveBuilder odd;
    ArchiveBuilder::Block shortEntry;
    shortEntry.name = "s.txt";
    shortEntry.data = "short entry";
    // The entry takes 18 bytes, of which 12 come before the name; the 6 left hold "s.txt" and its
    // zero byte exactly.
    shortEntry.entryLength = 14;
    shortEntry.headerLength = 8;
    odd.Add(shortEntry);
    ArchiveBuilder::Block wide;
    wide.name = std::string(32, 'W');
    wide.data = "wide header";
    // The largest value the one-byte n can hold; the data starts 259 bytes after the header's
    // start.
    wide.headerLength = 255;
    odd.Add(wide);
    odd.Add("neg.pal", "negative");
    // Must directly follow its Add, as it changes the block added last. E = 40 then lies before
    // the start of the data.
    odd.LastBlock().endOverride = 40;
    seeds.emplace_back("odd-records", odd.Build());

    ArchiveBuilder hostile;
    hostile.BlockCount(INT32_MAX).Add("a.ldf", "level").Add("b.txt", "text");
    seeds.emplace_back("huge-count", hostile.Build());

    ArchiveBuilder stepping;
    for (int i = 0; i < 6; ++i) {
        ArchiveBuilder::Block block;
        block.name = "b" + std::to_string(i) + ".spr";
        block.data = std::string(static_cast<std::size_t>(i * 9), static_cast<char>('0' + i));
        // Just room for the name and its zero byte: "b0.spr" gives L = 15, or 19 bytes on disk.
        block.entryLength = 8 + static_cast<int32_t>(block.name.size()) + 1;
        stepping.Add(block);
    }
    seeds.emplace_back("short-entries", stepping.Build());

    const std::string cut = plain.Build();
    seeds.emplace_back("cut", cut.substr(0, cut.size() / 2));

    // Larger than the read-ahead window: a directory of 66 KB (108 KB in
    // all), and a block of 150 KiB that spans several windows.
    ArchiveBuilder many;
    for (int i = 0; i < 1500; ++i) {
        many.Add("m" + std::to_string(i) + ".txt",
                 std::string(static_cast<std::size_t>(i % 3), 'm'));
    }
    seeds.emplace_back("many-blocks", many.Build());
    ArchiveBuilder large;
    ArchiveBuilder::Block big;
    big.name = "big.smk";
    big.generatedSize = 150 * 1024;
    large.Add("first.txt", "first").Add(big).Add("last.txt", "last");
    seeds.emplace_back("large-block", large.Build());
    return seeds;
}

} // namespace korvex::test
