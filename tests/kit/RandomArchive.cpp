/*
 * Draws the names, sizes and filler bytes of an archive from one seeded generator and replays the
 * stored description into an ArchiveBuilder. Make() fills the fields once, and Builder() only
 * reads them, so repeated builds start from equal input.
 */
#include "RandomArchive.h"

namespace korvex::test {

std::string RandomArchive::RandomBytes(std::mt19937& random, std::size_t count) {
    std::string bytes(count, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

RandomArchive RandomArchive::Make(uint32_t seed, int blockCount) {
    // One generator serves the whole archive, so adding, dropping or moving a draw changes
    // everything drawn after it for the same seed. The distributions are up to the standard
    // library, so another library may give another archive.
    std::mt19937 random(seed);
    const auto between = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    RandomArchive archive;
    archive.headerFields = RandomBytes(random, 25);
    archive.afterDirectory = RandomBytes(random, static_cast<std::size_t>(between(0, 40)));
    for (int i = 0; i < blockCount; ++i) {
        ArchiveBuilder::Block block;
        block.name = "b" + std::to_string(i) + (i % 2 == 0 ? ".spr" : ".txt");
        // A block holds at least one byte, while the gap behind it may be empty.
        block.data = RandomBytes(random, static_cast<std::size_t>(between(1, 3000)));
        block.headerLength = static_cast<uint8_t>(between(8, 255));
        // Entries long enough for the name and its zero byte, or 44 bytes
        // and more with random bytes behind the name.
        block.entryLength =
            between(0, 2) == 0 ? 8 + static_cast<int32_t>(block.name.size()) + 1 : between(40, 70);
        block.entryField = RandomBytes(random, 4);
        block.entryTail = RandomBytes(random, 64);
        block.headerField = RandomBytes(random, 7);
        block.headerTail = RandomBytes(random, 255);
        block.gapAfter = RandomBytes(random, static_cast<std::size_t>(between(0, 50)));
        archive.blocks.push_back(std::move(block));
    }
    return archive;
}

ArchiveBuilder RandomArchive::Builder() const {
    ArchiveBuilder builder;
    builder.HeaderFields(headerFields).AfterDirectory(afterDirectory);
    for (const ArchiveBuilder::Block& block : blocks) {
        builder.Add(block);
    }
    return builder;
}

} // namespace korvex::test
