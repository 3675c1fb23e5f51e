// Sizes in messages: the unit steps, the rounding at each step's edge, and
// the exact count in brackets.
#include "operations/SizeText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace korvex {
namespace {

TEST(SizeTextTest, StepsUpAtEachUnitAndRoundsTenthsHalfUp) {
    const struct {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KiB"},
        {1075, "1.0 KiB"}, // 1.0498
        {1076, "1.1 KiB"}, // 1.0508
        {12595, "12.3 KiB"},
        {1048524, "1023.9 KiB"},
        {1048525, "1.0 MiB"}, // rounds to 1024.0 KiB: the next unit
        {1572864, "1.5 MiB"},
        {8388608, "8.0 MiB"},
        {1073741824, "1.0 GiB"},
        {1074298880, "1.0 GiB"},
        {1181116006, "1.1 GiB"},
        {uint64_t{5} << 40, "5.0 TiB"},
        {std::numeric_limits<uint64_t>::max(), "16.0 EiB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SizeText::Of(c.bytes), c.text) << c.bytes;
    }
}

TEST(SizeTextTest, WithBytesGivesTheExactCountInBrackets) {
    EXPECT_EQ(SizeText::WithBytes(1074298880), "1.0 GiB (1074298880 bytes)");
    EXPECT_EQ(SizeText::WithBytes(512), "512 B (512 bytes)");
    EXPECT_EQ(SizeText::WithBytes(1), "1 B (1 byte)");
}

} // namespace
} // namespace korvex
