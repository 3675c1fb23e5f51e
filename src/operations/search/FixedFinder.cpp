/*
 * Finds the first occurrence of a byte string in ever narrower steps. The constructor settles once
 * whether the processor has AVX2 and whether the string can overlap itself; Find then sorts out
 * the short and impossible cases and picks a loop. Each vector loop hands the tail it cannot load
 * whole to the next narrower one, from 64 positions a step to 16 to memmem, so none reads past the
 * data.
 */
#include "operations/search/FixedFinder.h"

#include <cstring>
#include <utility>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KORVEX_X86 1
#endif

namespace korvex {

FixedFinder::FixedFinder(std::string needle) : needle_(std::move(needle)) {
#ifdef KORVEX_X86
    avx2_ = __builtin_cpu_supports("avx2") != 0;
#endif
    // The longest proper start that is also an end (the prefix function of
    // the needle at its last byte); any such border lets occurrences overlap.
    const std::size_t n = needle_.size();
    std::vector<std::size_t> border(n, 0);
    // border[i] is the length of the longest proper start of the needle's first i + 1 bytes that
    // also ends them. For "abab" the values are 0, 0, 1, 2; the last is above 0, so the needle can
    // overlap itself.
    for (std::size_t i = 1; i < n; ++i) {
        std::size_t k = border[i - 1];
        while (k > 0 && needle_[i] != needle_[k]) {
            // Falls back to the next shorter border instead of starting over: in "aabaaa" the last
            // byte fails to extend "aa", so k drops from 2 to 1 and the border becomes 2.
            k = border[k - 1];
        }
        border[i] = needle_[i] == needle_[k] ? k + 1 : k;
    }
    overlaps_ = n > 0 && border[n - 1] > 0;
}

std::size_t FixedFinder::Find(const unsigned char* data, std::size_t size, std::size_t from) const {
    const std::size_t n = needle_.size();
    // The order matters: from >= size is ruled out before size - from, which would wrap round as
    // an unsigned value.
    if (n == 0 || from >= size || size - from < n) {
        return npos;
    }
    // The vector loops compare n - 2 inner bytes, which would wrap for n = 1.
    if (n == 1) {
        const void* hit =
            std::memchr(data + from, static_cast<unsigned char>(needle_[0]), size - from);
        return hit == nullptr
                   ? npos
                   : static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - data);
    }
#ifdef KORVEX_X86
    return avx2_ ? FindAvx2(data, size, from) : FindSse2(data, size, from);
#else
    return FindScalar(data, size, from);
#endif
}

std::size_t FixedFinder::FindScalar(const unsigned char* data, std::size_t size,
                                    std::size_t from) const {
    const void* hit = memmem(data + from, size - from, needle_.data(), needle_.size());
    return hit == nullptr ? npos
                          : static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - data);
}

#ifdef KORVEX_X86

std::size_t FixedFinder::FindSse2(const unsigned char* data, std::size_t size,
                                  std::size_t from) const {
    const std::size_t n = needle_.size();
    const auto* needle = reinterpret_cast<const unsigned char*>(needle_.data());
    const __m128i first = _mm_set1_epi8(static_cast<char>(needle[0]));
    const __m128i last = _mm_set1_epi8(static_cast<char>(needle[n - 1]));
    std::size_t i = from;
    // Both loads stay inside the data: the last one reads up to i + n - 1 + 15.
    for (; i + n - 1 + 16 <= size; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + n - 1));
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        // Bit k stands for position i + k, and the lowest bit is taken first so that the leftmost
        // occurrence wins. For "abc" in data starting "xxabc", bit 2 is set by the a at 2 and the
        // c at 4.
        while (mask != 0) {
            const auto bit = static_cast<std::size_t>(__builtin_ctz(mask));
            if (std::memcmp(data + i + bit + 1, needle + 1, n - 2) == 0) {
                return i + bit;
            }
            mask &= mask - 1;
        }
    }
    // Every start before i has been ruled out. With size 40 and n = 3 the loop from 0 tests i = 0
    // and 16, and memmem takes over from 32.
    return FindScalar(data, size, i);
}

__attribute__((target("avx2"))) std::size_t
FixedFinder::FindAvx2(const unsigned char* data, std::size_t size, std::size_t from) const {
    const std::size_t n = needle_.size();
    const auto* needle = reinterpret_cast<const unsigned char*>(needle_.data());
    const __m256i first = _mm256_set1_epi8(static_cast<char>(needle[0]));
    const __m256i last = _mm256_set1_epi8(static_cast<char>(needle[n - 1]));
    std::size_t i = from;
    for (; i + n - 1 + 64 <= size; i += 64) {
        const auto* p = data + i;
        const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + n - 1));
        const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 + n - 1));
        const __m256i m0 =
            _mm256_and_si256(_mm256_cmpeq_epi8(a0, first), _mm256_cmpeq_epi8(b0, last));
        const __m256i m1 =
            _mm256_and_si256(_mm256_cmpeq_epi8(a1, first), _mm256_cmpeq_epi8(b1, last));
        // movemask returns an int; the cast to uint32_t keeps a set top bit of m0 from spreading
        // into the half that belongs to m1.
        uint64_t mask =
            static_cast<uint32_t>(_mm256_movemask_epi8(m0)) |
            (static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(m1))) << 32);
        while (mask != 0) {
            const auto bit = static_cast<std::size_t>(__builtin_ctzll(mask));
            if (std::memcmp(p + bit + 1, needle + 1, n - 2) == 0) {
                return i + bit;
            }
            mask &= mask - 1;
        }
    }
    return FindSse2(data, size, i);
}

#else

std::size_t FixedFinder::FindSse2(const unsigned char* data, std::size_t size,
                                  std::size_t from) const {
    return FindScalar(data, size, from);
}

std::size_t FixedFinder::FindAvx2(const unsigned char* data, std::size_t size,
                                  std::size_t from) const {
    return FindScalar(data, size, from);
}

#endif

} // namespace korvex
