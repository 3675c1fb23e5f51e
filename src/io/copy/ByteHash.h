#pragma once

#include <cstddef>
#include <cstdint>

namespace korvex {

// A fast 64-bit hash of a run of bytes, for telling whether bytes read back
// from a file are the bytes that were written to it: four lanes of multiply
// and rotate over 32-byte blocks, the tail and the length mixed in last. Any
// change of a byte changes the result but for a chance of 2^-64; it is not
// meant to withstand bytes chosen to collide.
uint64_t HashBytes(const unsigned char* bytes, std::size_t count);

} // namespace korvex
