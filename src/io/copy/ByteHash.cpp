#include "io/copy/ByteHash.h"

#include <cstring>

namespace korvex {

namespace {

constexpr uint64_t Prime1 = 0x9E3779B185EBCA87ULL;
constexpr uint64_t Prime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr uint64_t Prime3 = 0x165667B19E3779F9ULL;
constexpr uint64_t Prime4 = 0x85EBCA77C2B2AE63ULL;
constexpr uint64_t Prime5 = 0x27D4EB2F165667C5ULL;

uint64_t Rotate(uint64_t value, int bits) {
    return (value << bits) | (value >> (64 - bits));
}

uint64_t Load64(const unsigned char* bytes) {
    uint64_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

uint64_t Round(uint64_t lane, uint64_t input) {
    lane += input * Prime2;
    return Rotate(lane, 31) * Prime1;
}

uint64_t Merge(uint64_t hash, uint64_t lane) {
    hash ^= Round(0, lane);
    return hash * Prime1 + Prime4;
}

} // namespace

uint64_t HashBytes(const unsigned char* bytes, std::size_t count) {
    const unsigned char* at = bytes;
    const unsigned char* const end = bytes + count;
    uint64_t hash = 0;
    if (count >= 32) {
        uint64_t lanes[4] = {Prime1 + Prime2, Prime2, 0, 0 - Prime1};
        for (; end - at >= 32; at += 32) {
            lanes[0] = Round(lanes[0], Load64(at));
            lanes[1] = Round(lanes[1], Load64(at + 8));
            lanes[2] = Round(lanes[2], Load64(at + 16));
            lanes[3] = Round(lanes[3], Load64(at + 24));
        }
        hash =
            Rotate(lanes[0], 1) + Rotate(lanes[1], 7) + Rotate(lanes[2], 12) + Rotate(lanes[3], 18);
        for (const uint64_t lane : lanes) {
            hash = Merge(hash, lane);
        }
    } else {
        hash = Prime5;
    }
    hash += static_cast<uint64_t>(count);
    for (; end - at >= 8; at += 8) {
        hash ^= Round(0, Load64(at));
        hash = Rotate(hash, 27) * Prime1 + Prime4;
    }
    for (; at < end; ++at) {
        hash ^= static_cast<uint64_t>(*at) * Prime5;
        hash = Rotate(hash, 11) * Prime1;
    }
    hash ^= hash >> 33;
    hash *= Prime2;
    hash ^= hash >> 29;
    hash *= Prime3;
    hash ^= hash >> 32;
    return hash;
}

} // namespace korvex
