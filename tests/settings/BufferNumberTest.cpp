/*
 * Checks ParseBufferNumber against a table of values: it either succeeds and stores the rounded
 * number, or returns false with an error naming the allowed range. A second test looks at how that
 * error quotes a value of 1000 digits.
 */
#include "settings/BufferNumber.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvex {
namespace {

struct NumberCase {
    std::string value;
    std::optional<int32_t> number; // std::nullopt: out of range
};

// Cut to 20 characters so that the value of 400 nines does not flood the output.
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << '"' << c.value.substr(0, 20) << '"';
}

class BufferNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(BufferNumber, ReadsTheLeadingNumber) {
    const NumberCase& c = GetParam();
    // No row expects 12345, so a parse that reports success without storing a number is caught,
    // even where 0 is expected.
    int32_t number = 12345;
    std::string error;
    const bool ok = ParseBufferNumber(c.value, number, error);
    if (c.number) {
        ASSERT_TRUE(ok) << error;
        EXPECT_EQ(number, *c.number);
    } else {
        EXPECT_FALSE(ok);
        EXPECT_NE(error.find("lies outside the range from -2147483648 to 2147483647"),
                  std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, BufferNumber,
    ::testing::Values(
        NumberCase{"0", 0}, NumberCase{"", 0}, NumberCase{"abc", 0}, NumberCase{"-1", -1},
        NumberCase{"1024", 1024}, NumberCase{"+5", 5}, NumberCase{"2.5", 2}, NumberCase{"3.5", 4},
        NumberCase{"0.5", 0}, NumberCase{"-2.5", -2}, NumberCase{".5", 0}, NumberCase{"1.5", 2},
        NumberCase{"12abc", 12}, NumberCase{"1 2", 12}, NumberCase{" \t-7", -7},
        NumberCase{"1\n0\t2 4", 1024}, NumberCase{"- 3", -3}, NumberCase{"1.5.5", 2},
        NumberCase{"1e3", 1000}, NumberCase{"1d3", 1000}, NumberCase{"1D3", 1000},
        NumberCase{"1E+2", 100}, NumberCase{"25e-1", 2}, NumberCase{"1e", 1}, NumberCase{"1e+", 1},
        NumberCase{"7x1e3", 7}, NumberCase{"0x10", 0}, NumberCase{"&H10", 0},
        NumberCase{"1E-999", 0}, NumberCase{"0e999", 0}, NumberCase{"2147483647", 2147483647},
        NumberCase{"2147483647.4", 2147483647}, NumberCase{"-2147483648", -2147483647 - 1},
        NumberCase{"-2147483648.5", -2147483647 - 1}, NumberCase{"2147483647.5", std::nullopt},
        NumberCase{"2147483648", std::nullopt}, NumberCase{"-2147483649", std::nullopt},
        NumberCase{"-2147483648.6", std::nullopt}, NumberCase{"1e10", std::nullopt},
        NumberCase{"1e999", std::nullopt}, NumberCase{std::string(400, '9'), std::nullopt}));

TEST(BufferNumberMessage, QuotesALongValueShortened) {
    int32_t number = 0;
    std::string error;
    ASSERT_FALSE(ParseBufferNumber(std::string(1000, '9'), number, error));
    EXPECT_LT(error.size(), 200u);
    EXPECT_NE(error.find("\"9999999999999999999999999999999999999999...\""), std::string::npos);
}

} // namespace
} // namespace korvex
