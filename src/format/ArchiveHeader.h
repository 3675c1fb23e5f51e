#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace korvex {

// The fixed header at the start of an archive. Only the block count is
// interpreted; the other fields are kept as they were read.
struct ArchiveHeader {
    static constexpr std::size_t RecordSize = 37;
    static constexpr int32_t DirectoryStart = 37;

    std::array<unsigned char, 4> Field0{};
    std::array<unsigned char, 4> Field4{};
    int32_t BlockCount = 0;
    std::array<unsigned char, 16> Field12{};
    std::array<unsigned char, 4> Field28{};
    std::array<unsigned char, 5> Field32{};

    // Decodes RecordSize bytes.
    static ArchiveHeader Decode(const unsigned char* bytes);
};

} // namespace korvex
