#pragma once

#include <cstddef>
#include <string>

namespace korvex {

// Finds a fixed byte string in a buffer at the speed of the memory: the
// needle's first and last bytes are compared at 32 (AVX2) or 16 (SSE2)
// positions a step, and only where both agree are the bytes between them
// compared. A needle of one byte is memchr's.
class FixedFinder {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    explicit FixedFinder(std::string needle);

    // Where the first occurrence at or after from lies wholly inside the
    // size bytes of data; npos when there is none.
    std::size_t Find(const unsigned char* data, std::size_t size, std::size_t from) const;
    std::size_t Length() const { return needle_.size(); }
    const std::string& Needle() const { return needle_; }
    // Whether two occurrences of the needle can overlap ("aa" in "aaa",
    // "abab" in "ababab"): some proper start of it is also its end. Where
    // they cannot, every occurrence is a match wherever a search starts, so
    // stretches of one block can be searched apart.
    bool OverlapsItself() const { return overlaps_; }

private:
    std::size_t FindScalar(const unsigned char* data, std::size_t size, std::size_t from) const;
    std::size_t FindSse2(const unsigned char* data, std::size_t size, std::size_t from) const;
    std::size_t FindAvx2(const unsigned char* data, std::size_t size, std::size_t from) const;

    std::string needle_;
    bool avx2_ = false;
    bool overlaps_ = false;
};

} // namespace korvex
