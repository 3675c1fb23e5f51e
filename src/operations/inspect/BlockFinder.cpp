#include "operations/inspect/BlockFinder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace korvex {

namespace {

// One byte every matching name holds, in both its cases: the names' pools
// are scanned for it with memchr (memrchr backwards), and only the names it
// turns up in are matched against the pattern.
struct Needle {
    unsigned char lower = 0;
    unsigned char upper = 0;
};

// The bytes of a pool taken as a sample of the names searched.
constexpr std::size_t SampleBytes = 16384;

// Of the bytes every match holds, the one the sampled names hold least; none
// when the pattern holds none or even that one is in most names, where
// matching every name costs less than stopping at each occurrence.
bool ChooseNeedle(const BlockTables& tables, const NamePattern& pattern, int32_t sampleBlock,
                  Needle& needle) {
    const std::string& required = pattern.RequiredBytes();
    if (required.empty()) {
        return false;
    }
    const BlockTables::NamePool pool = tables.PoolOf(sampleBlock);
    const std::size_t start = tables.NameStart(sampleBlock);
    const std::size_t end = std::min(pool.bytes.size(), start + SampleBytes);
    std::array<uint32_t, 256> counts{};
    const auto* bytes = reinterpret_cast<const unsigned char*>(pool.bytes.data());
    for (std::size_t at = start; at < end; ++at) {
        ++counts[bytes[at]];
    }
    const int32_t names =
        tables.BlockAt(sampleBlock, pool.last, end == start ? start : end - 1) - sampleBlock + 1;
    uint64_t fewest = UINT64_MAX;
    for (const char c : required) {
        const auto folded = static_cast<unsigned char>(c);
        const unsigned char other = pattern.IgnoresCase() ? NamePattern::OtherCase(folded) : folded;
        const uint64_t count = counts[folded] + (other != folded ? counts[other] : 0);
        if (count < fewest) {
            fewest = count;
            needle = Needle{folded, other};
        }
    }
    return fewest * 4 < static_cast<uint64_t>(std::max(names, 1));
}

// The first occurrence of either byte in [at, end), or end: one memchr for
// each case, each going on from where it stopped, so the bytes are passed
// over once per case.
class ForwardScan {
public:
    ForwardScan(const char* base, std::size_t end, Needle needle)
        : base_(base), end_(end), needle_(needle) {}

    std::size_t Next(std::size_t at) {
        if (lowerAt_ < at || lowerAt_ == Unknown) {
            lowerAt_ = Find(needle_.lower, at);
        }
        if (needle_.upper == needle_.lower) {
            return lowerAt_;
        }
        if (upperAt_ < at || upperAt_ == Unknown) {
            upperAt_ = Find(needle_.upper, at);
        }
        return std::min(lowerAt_, upperAt_);
    }

private:
    static constexpr std::size_t Unknown = SIZE_MAX;

    std::size_t Find(unsigned char byte, std::size_t at) const {
        if (at >= end_) {
            return end_;
        }
        const void* found = std::memchr(base_ + at, byte, end_ - at);
        return found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - base_)
                                : end_;
    }

    const char* base_;
    std::size_t end_;
    Needle needle_;
    std::size_t lowerAt_ = Unknown;
    std::size_t upperAt_ = Unknown;
};

// The last occurrence of either byte in [start, before), as a position one
// past it, or start when there is none.
class BackwardScan {
public:
    BackwardScan(const char* base, std::size_t start, Needle needle)
        : base_(base), start_(start), needle_(needle) {}

    std::size_t Next(std::size_t before) {
        if (lowerAt_ > before || lowerAt_ == Unknown) {
            lowerAt_ = Find(needle_.lower, before);
        }
        if (needle_.upper == needle_.lower) {
            return lowerAt_;
        }
        if (upperAt_ > before || upperAt_ == Unknown) {
            upperAt_ = Find(needle_.upper, before);
        }
        return std::max(lowerAt_, upperAt_);
    }

private:
    static constexpr std::size_t Unknown = SIZE_MAX;

    std::size_t Find(unsigned char byte, std::size_t before) const {
        if (before <= start_) {
            return start_;
        }
        const void* found = memrchr(base_ + start_, byte, before - start_);
        return found != nullptr
                   ? static_cast<std::size_t>(static_cast<const char*>(found) - base_) + 1
                   : start_;
    }

    const char* base_;
    std::size_t start_;
    Needle needle_;
    std::size_t lowerAt_ = Unknown;
    std::size_t upperAt_ = Unknown;
};

// The first (forward) or last matching block of first to last, or 0.
int32_t Scan(const BlockTables& tables, const NamePattern& pattern, int32_t first, int32_t last,
             BlockFinder::Direction direction, const Needle* needle) {
    if (first > last) {
        return 0;
    }
    if (needle == nullptr) {
        if (direction == BlockFinder::Direction::Forward) {
            for (int32_t block = first; block <= last; ++block) {
                if (pattern.Matches(tables.NameOf(block))) {
                    return block;
                }
            }
        } else {
            for (int32_t block = last; block >= first; --block) {
                if (pattern.Matches(tables.NameOf(block))) {
                    return block;
                }
            }
        }
        return 0;
    }
    if (direction == BlockFinder::Direction::Forward) {
        for (int32_t block = first; block <= last;) {
            const BlockTables::NamePool pool = tables.PoolOf(block);
            const int32_t end = std::min(last, pool.last);
            ForwardScan scan(pool.bytes.data(), tables.NameEnd(end), *needle);
            std::size_t at = tables.NameStart(block);
            int32_t from = block;
            for (std::size_t hit = scan.Next(at); hit < tables.NameEnd(end); hit = scan.Next(at)) {
                const int32_t candidate = tables.BlockAt(from, end, hit);
                if (pattern.Matches(tables.NameOf(candidate))) {
                    return candidate;
                }
                at = tables.NameEnd(candidate);
                from = candidate + 1;
            }
            block = end + 1;
        }
        return 0;
    }
    for (int32_t block = last; block >= first;) {
        const BlockTables::NamePool pool = tables.PoolOf(block);
        const int32_t start = std::max(first, pool.first);
        BackwardScan scan(pool.bytes.data(), tables.NameStart(start), *needle);
        std::size_t before = tables.NameEnd(block);
        int32_t to = block;
        for (std::size_t hit = scan.Next(before); hit > tables.NameStart(start);
             hit = scan.Next(before)) {
            const int32_t candidate = tables.BlockAt(start, to, hit - 1);
            if (pattern.Matches(tables.NameOf(candidate))) {
                return candidate;
            }
            before = tables.NameStart(candidate);
            to = candidate - 1;
        }
        block = start - 1;
    }
    return 0;
}

} // namespace

NamePattern BlockFinder::PatternFor(const BlockTables& tables, int32_t rows,
                                    std::u32string_view text, NamePattern::Case caseMode) {
    NamePattern shell(text, caseMode);
    if (shell.IsPlainName()) {
        return shell;
    }
    NamePattern name(text, caseMode, NamePattern::Reading::Literal);
    if (Next(tables, rows, name, 0, Direction::Forward) != 0) {
        return name;
    }
    return shell;
}

int32_t BlockFinder::Next(const BlockTables& tables, int32_t rows, const NamePattern& pattern,
                          int32_t from, Direction direction) {
    rows = std::min(rows, tables.Count());
    if (rows <= 0 || pattern.MatchesNothing()) {
        return 0;
    }
    from = std::clamp(from, 0, rows);
    Needle chosen;
    const int32_t sampleBlock =
        direction == Direction::Forward ? (from < rows ? from + 1 : 1) : std::max(from - 1, 1);
    const Needle* needle = ChooseNeedle(tables, pattern, sampleBlock, chosen) ? &chosen : nullptr;
    if (direction == Direction::Forward) {
        // from + 1 .. rows, then 1 .. from.
        if (const int32_t found = Scan(tables, pattern, from + 1, rows, direction, needle)) {
            return found;
        }
        return Scan(tables, pattern, 1, from, direction, needle);
    }
    // start - 1 down to 1, then rows down to start.
    const int32_t start = from == 0 ? rows + 1 : from;
    if (const int32_t found = Scan(tables, pattern, 1, start - 1, direction, needle)) {
        return found;
    }
    return Scan(tables, pattern, std::max(start, 1), rows, direction, needle);
}

} // namespace korvex
