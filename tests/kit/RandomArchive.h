#pragma once

#include "ArchiveBuilder.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace korvex::test {

// A builder archive whose fields that nothing interprets, gaps between
// blocks, the bytes after the directory and the tail hold random bytes, kept
// as its description so that the same archive can be built again with a
// block's data changed: the independent model of a rewrite.
struct RandomArchive {
    std::string headerFields;
    std::string afterDirectory;
    std::vector<ArchiveBuilder::Block> blocks;

    static RandomArchive Make(uint32_t seed, int blockCount = 8);
    static std::string RandomBytes(std::mt19937& random, std::size_t count);

    ArchiveBuilder Builder() const;
    std::string Bytes(ArchiveBuilder::Layout* layout = nullptr) const {
        return Builder().Build(layout);
    }
};

} // namespace korvex::test
