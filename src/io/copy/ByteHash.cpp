/*
 * Hands the bytes to xxHash's one-shot XXH3 with its default seed.
 */
#include "io/copy/ByteHash.h"

#include <xxhash.h>

namespace korvex {

uint64_t HashBytes(const unsigned char* bytes, std::size_t count) {
    return XXH3_64bits(bytes, count);
}

} // namespace korvex
