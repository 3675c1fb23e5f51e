#pragma once

#include <cstddef>
#include <cstdint>

namespace korvex {

// A fast 64-bit hash of a run of bytes (XXH3), for telling whether bytes read
// back from a file are the bytes that were written to it: any change of the
// bytes changes the result but for a chance of about 2^-64. Not meant to
// withstand bytes chosen to collide.
uint64_t HashBytes(const unsigned char* bytes, std::size_t count);

} // namespace korvex
