#include "settings/BufferNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace korvex {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The power of ten of the first non-zero digit of text (digits with at most
// one ".", then optionally "e", a sign and digits): 2 for "123.4", -3 for
// "0.001", 0 for "10e-1". std::from_chars reports both a number too large for
// a double and one too small to tell from zero as out of range; such numbers
// lie beyond 1e300 or below 1e-300, so the sign of this power tells them apart
// however the number is written.
int64_t LeadingPower(std::string_view text) {
    const std::size_t e = text.find('e');
    const std::string_view mantissa = text.substr(0, e);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_not_of("0.");
    if (first == std::string_view::npos) {
        return std::numeric_limits<int64_t>::min(); // the number is zero
    }
    int64_t power = first < point ? static_cast<int64_t>(point - first) - 1
                                  : -static_cast<int64_t>(first - point);
    if (e != std::string_view::npos) {
        std::string_view exponent = text.substr(e + 1);
        const bool negative = !exponent.empty() && exponent.front() == '-';
        if (!exponent.empty() && (exponent.front() == '-' || exponent.front() == '+')) {
            exponent.remove_prefix(1);
        }
        // Any exponent beyond a billion decides alone: the mantissa is far shorter.
        int64_t value = 0;
        for (const char c : exponent) {
            value = std::min<int64_t>(value * 10 + (c - '0'), 1'000'000'000);
        }
        power += negative ? -value : value;
    }
    return power;
}

} // namespace

bool ParseBufferNumber(std::string_view value, int32_t& number, std::string& error) {
    std::string compact;
    compact.reserve(value.size());
    for (const char c : value) {
        if (c != ' ' && c != '\t' && c != '\n') {
            compact.push_back(c);
        }
    }

    // Collect the longest prefix that has the form of a number, in the form
    // std::from_chars reads: no leading "+", exponent letter "e".
    std::string text;
    std::size_t i = 0;
    bool negative = false;
    if (i < compact.size() && (compact[i] == '+' || compact[i] == '-')) {
        negative = compact[i] == '-';
        ++i;
    }
    bool mantissaDigits = false;
    bool point = false;
    for (; i < compact.size(); ++i) {
        const char c = compact[i];
        if (IsDigit(c)) {
            mantissaDigits = true;
            text.push_back(c);
        } else if (c == '.' && !point) {
            point = true;
            text.push_back(c);
        } else {
            break;
        }
    }
    if (!mantissaDigits) {
        number = 0;
        return true;
    }
    if (i < compact.size() &&
        (compact[i] == 'e' || compact[i] == 'E' || compact[i] == 'd' || compact[i] == 'D')) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < compact.size() && (compact[j] == '+' || compact[j] == '-')) {
            exponent.push_back(compact[j]);
            ++j;
        }
        const std::size_t firstDigit = j;
        while (j < compact.size() && IsDigit(compact[j])) {
            exponent.push_back(compact[j]);
            ++j;
        }
        if (j > firstDigit) {
            text += exponent;
        }
    }

    double magnitude = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude,
                                           std::chars_format::general);
    bool outOfRange = false;
    if (ec == std::errc::result_out_of_range) {
        // Too small to tell from zero, or too large for any number.
        if (LeadingPower(text) < 0) {
            magnitude = 0.0;
        } else {
            outOfRange = true;
        }
    } else if (ec != std::errc() || end != text.data() + text.size()) {
        magnitude = 0.0;
    }

    const double rounded = std::nearbyint(negative ? -magnitude : magnitude);
    if (outOfRange || !(rounded >= -2147483648.0 && rounded <= 2147483647.0)) {
        constexpr std::size_t shown = 40;
        const std::string quoted = value.size() <= shown
                                       ? std::string(value)
                                       : std::string(value.substr(0, shown)) + "...";
        error = "The buffer value \"" + quoted +
                "\" lies outside the range from -2147483648 to 2147483647.";
        return false;
    }
    number = static_cast<int32_t>(rounded);
    return true;
}

} // namespace korvex
