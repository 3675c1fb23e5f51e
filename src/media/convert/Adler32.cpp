#include "media/convert/Adler32.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvex::media {

namespace {

constexpr uint32_t Base = 65521;

#if defined(__SSE2__)
// Blocks of sixteen bytes summed before the sums are reduced: the running
// total of the low sums, the largest, stays below 2^32 in each lane.
constexpr std::size_t BlocksAtOnce = 347;

uint32_t Lanes(__m128i sum) {
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(sum));
}
#endif

} // namespace

uint32_t Adler32::Update(uint32_t adler, const uint8_t* data, std::size_t size) {
    uint64_t low = adler & 0xFFFF;
    uint64_t high = adler >> 16;
#if defined(__SSE2__)
    // Over a block of sixteen bytes b0..b15 the low sum grows by their total
    // and the high sum by sixteen times the low sum before the block plus
    // the sum of (16 - i) * bi.
    const __m128i zero = _mm_setzero_si128();
    const __m128i firstWeights = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i lastWeights = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    while (size >= 16) {
        std::size_t blocks = size / 16;
        if (blocks > BlocksAtOnce) {
            blocks = BlocksAtOnce;
        }
        __m128i sums = zero;     // the bytes' total so far, in lanes 0 and 2
        __m128i earlier = zero;  // the totals before each block, added up
        __m128i weighted = zero; // the weighted bytes
        for (std::size_t b = 0; b < blocks; ++b, data += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
            earlier = _mm_add_epi32(earlier, sums);
            sums = _mm_add_epi32(sums, _mm_sad_epu8(bytes, zero));
            weighted = _mm_add_epi32(weighted,
                                     _mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), firstWeights));
            weighted = _mm_add_epi32(weighted,
                                     _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), lastWeights));
        }
        high += 16 * low * blocks + 16 * static_cast<uint64_t>(Lanes(earlier)) + Lanes(weighted);
        low += Lanes(sums);
        low %= Base;
        high %= Base;
        size -= blocks * 16;
    }
#endif
    // The rest a byte at a time, reduced often enough to stay far from
    // overflowing.
    while (size > 0) {
        std::size_t now = size < 4096 ? size : 4096;
        size -= now;
        while (now-- > 0) {
            low += *data++;
            high += low;
        }
        low %= Base;
        high %= Base;
    }
    return static_cast<uint32_t>(high << 16 | low);
}

} // namespace korvex::media
