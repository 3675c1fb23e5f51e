#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace korvex {

// The header in front of a block's data, read as a 64-byte record.
struct BlockHeader {
    static constexpr std::size_t RecordSize = 64;

    uint8_t HeaderLength = 0; // n: the data starts n + 4 bytes after the header
    std::array<unsigned char, 7> Field1{};
    int32_t End = 0; // E: one past the block's last data byte
    std::array<unsigned char, 16> Field12{};
    std::array<unsigned char, 32> Field28{};
    std::array<unsigned char, 4> Field60{};

    // Decodes RecordSize bytes.
    static BlockHeader Decode(const unsigned char* bytes);
};

} // namespace korvex
