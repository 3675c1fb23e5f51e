#pragma once

#include <cstdint>

namespace korvex {

// Archive integers are stored little-endian; decode them byte by byte so the
// result does not depend on the host's byte order or on alignment.
inline int32_t ReadInt32LE(const unsigned char* bytes) {
    const uint32_t value =
        static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
        (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return static_cast<int32_t>(value);
}

inline void WriteInt32LE(unsigned char* bytes, int32_t value) {
    const auto raw = static_cast<uint32_t>(value);
    bytes[0] = static_cast<unsigned char>(raw & 0xFFu);
    bytes[1] = static_cast<unsigned char>((raw >> 8) & 0xFFu);
    bytes[2] = static_cast<unsigned char>((raw >> 16) & 0xFFu);
    bytes[3] = static_cast<unsigned char>((raw >> 24) & 0xFFu);
}

} // namespace korvex
