#pragma once

#include <cstddef>
#include <cstdint>

namespace korvex::media {

// The Adler-32 checksum that closes a zlib stream, sixteen bytes at a time
// where the processor has SSE2. zlib's own sums a byte at a time, and on a
// video frame's rows, which its fast levels pack quickly, that is a good
// part of the time.
class Adler32 {
public:
    // The checksum of nothing.
    static constexpr uint32_t Start = 1;

    // adler carried on over size more bytes.
    static uint32_t Update(uint32_t adler, const uint8_t* data, std::size_t size);
};

} // namespace korvex::media
