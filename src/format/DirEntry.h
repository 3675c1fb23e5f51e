#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvex {

// One directory entry, always read as a 44-byte record even when the entry on
// disk is shorter; the tail of the name field may then hold bytes of the next
// entry, which is why the name is cut at its first zero byte.
struct DirEntry {
    static constexpr std::size_t RecordSize = 44;
    static constexpr std::size_t NameSize = 32;

    int32_t Length = 0; // L: bytes of the entry after this field
    std::array<unsigned char, 4> Field4{};
    int32_t Offset = 0; // O: offset of the block's header
    std::array<char, NameSize> Name{};

    // Decodes RecordSize bytes.
    static DirEntry Decode(const unsigned char* bytes);

    // The block name: the bytes of the name field before its first zero byte,
    // or all of them when there is none.
    std::string_view CutName() const;
};

} // namespace korvex
