#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvex {

// Writes archives in the real format, for tests, the demo and benchmarks.
//
// Layout: the 37-byte header, then the directory (one entry per block, each
// 4 + L bytes on disk), then every block as a header of n + 4 bytes followed
// by its data. Every field can be overridden to make damaged archives.
class ArchiveBuilder {
public:
    struct Block {
        std::string name;          // raw bytes; up to 32, a zero byte is added when shorter
        std::string data;          // the block's data bytes
        int64_t generatedSize = 0; // when data is empty: this many bytes of a fixed pattern
        uint8_t headerLength = 60; // n: the data starts n + 4 bytes after the header (n >= 8)
        int32_t entryLength = 40;  // the entry takes 4 + entryLength bytes on disk (>= 8)
        std::optional<int32_t> lengthOverride; // L written into the entry instead
        std::optional<int32_t> offsetOverride; // O written into the entry
        std::optional<int32_t> endOverride;    // E written into the header
        // The fields nothing interprets, written instead of the fixed ones
        // (each cut or padded with zeros to its size): the entry's 4 bytes
        // after L, the entry's bytes after the name's zero byte, the block
        // header's 7 bytes after n, and its bytes after E.
        std::optional<std::string> entryField;
        std::optional<std::string> entryTail;
        std::optional<std::string> headerField;
        std::optional<std::string> headerTail;
        // Bytes between the end of the data and the next block's header (the
        // end of the file for the last block).
        std::string gapAfter;
    };

    // Where things landed in the archive last built.
    struct Layout {
        std::vector<int64_t> entryOffsets;
        std::vector<int64_t> headerOffsets;
        std::vector<int64_t> dataStarts;
        std::vector<int64_t> dataEnds;
        int64_t size = 0;
    };

    ArchiveBuilder& Signature(const std::string& first8Bytes);
    ArchiveBuilder& BlockCount(int32_t count); // written instead of the number of blocks
    // The header's 25 bytes after the block count, instead of the fixed text.
    ArchiveBuilder& HeaderFields(const std::string& bytes);
    // Bytes between the directory and the first block's header.
    ArchiveBuilder& AfterDirectory(const std::string& bytes);
    ArchiveBuilder& Add(Block block);
    ArchiveBuilder& Add(const std::string& name, const std::string& data);
    Block& LastBlock() { return blocks_.back(); }

    // The whole archive in memory (generated data included).
    std::string Build(Layout* layout = nullptr) const;

    // Streams the archive to a file; returns false when it cannot be written.
    bool WriteTo(const std::string& path, Layout* layout = nullptr) const;

    // The byte at position i of a generated block's data.
    static unsigned char PatternByte(int64_t i) {
        return static_cast<unsigned char>((i * 131 + (i >> 9) * 7 + 11) & 0xFF);
    }

private:
    template <typename Sink>
    void Emit(Sink& sink, Layout* layout) const;

    std::string signature_ = std::string("KVXA\x01\x00\x00\x00", 8);
    std::optional<int32_t> blockCount_;
    std::optional<std::string> headerFields_;
    std::string afterDirectory_;
    std::vector<Block> blocks_;
};

} // namespace korvex
