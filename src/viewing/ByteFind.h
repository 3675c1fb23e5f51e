#pragma once

#include "operations/search/FixedFinder.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace korvex {

// The viewers' "find next": the next (or previous) occurrence of a fixed
// byte string in a viewer's bytes, going round the end, with FixedFinder.
// The bytes are asked for a piece of PieceSize bytes at a time (plus the
// needle's length less one, so that an occurrence across two pieces is
// found), so a text held in memory is searched where it lies and a hex
// view's block is read as it goes, in the memory of one piece.
class ByteFind {
public:
    static constexpr std::size_t PieceSize = 1 << 20;

    enum class Direction { Forward, Backward };
    enum class Result { Found, NotFound, Failed };

    struct Outcome {
        Result result = Result::NotFound;
        int64_t offset = 0;
        // The occurrence lies on the other side of the end than from.
        bool wrapped = false;
        std::string error;
    };

    // Gives count bytes from offset (inside the size bytes searched), valid
    // until the next call; false with a description when a read fails.
    using Reader = std::function<bool(int64_t offset, std::size_t count,
                                      const unsigned char*& bytes, std::string& error)>;

    // Forward: the first occurrence starting at or after from, else (going
    // round) the first before it. Backward: the last one starting before
    // from, else the last at or after it.
    static Outcome Next(const FixedFinder& finder, int64_t size, int64_t from, Direction direction,
                        const Reader& read);
    // The same over bytes held in memory.
    static Outcome Next(const FixedFinder& finder, const unsigned char* data, int64_t size,
                        int64_t from, Direction direction);

private:
    // The first (or last) occurrence starting in [first, end); -1 when none.
    static int64_t FirstIn(const FixedFinder& finder, int64_t size, int64_t first, int64_t end,
                           const Reader& read, std::string& error, bool& failed);
    static int64_t LastIn(const FixedFinder& finder, int64_t size, int64_t first, int64_t end,
                          const Reader& read, std::string& error, bool& failed);
};

} // namespace korvex
