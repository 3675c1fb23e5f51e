/*
 * Sets up builders for archives of particular shapes: one large block, many small ones, or several
 * entries that lead to the same block.
 */
#include "Recipes.h"

#include <utility>

namespace korvex::test::Recipes {

ArchiveBuilder OneBigBlock(const std::string& name, int64_t size) {
    ArchiveBuilder builder;
    ArchiveBuilder::Block block;
    block.name = name;
    block.generatedSize = size;
    builder.Add(std::move(block));
    return builder;
}

ArchiveBuilder ManyBlocks(int blocks) {
    static const char* const kinds[] = {".txt", ".spr", ".aud", ".smk", ".pal", ".ldf", ".dat"};
    ArchiveBuilder builder;
    for (int i = 0; i < blocks; ++i) {
        ArchiveBuilder::Block block;
        // Every tenth block takes its predecessor's number, so two names differ only in the
        // extension: i = 8 gives block8.spr and i = 9 gives block8.aud.
        block.name = "block" + std::to_string(i % 10 == 9 ? i - 1 : i) + kinds[i % 7];
        block.generatedSize = (i * 37) % 200;
        builder.Add(std::move(block));
    }
    return builder;
}

ArchiveBuilder SharedBlock(const std::string& name, int32_t size, int entries) {
    // The first block's header offset, from an archive of the same shape
    // whose other entries are one byte each.
    ArchiveBuilder plain = OneBigBlock(name, size);
    for (int i = 1; i < entries; ++i) {
        plain.Add(name, "x");
    }
    ArchiveBuilder::Layout first;
    // This trial build has the same names and entry count as the real one, so the first header
    // offset it reports can be written into the later entries.
    plain.Build(&first);

    ArchiveBuilder shared = OneBigBlock(name, size);
    for (int i = 1; i < entries; ++i) {
        ArchiveBuilder::Block entry;
        entry.name = name;
        entry.data = "x";
        entry.offsetOverride = static_cast<int32_t>(first.headerOffsets[0]);
        shared.Add(std::move(entry));
    }
    return shared;
}

} // namespace korvex::test::Recipes
