#include "BufferNumberModel.h"

#include "settings/BufferNumber.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace korvex::test {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::optional<int32_t> BufferNumberModel::Of(std::string_view value) {
    std::string compact;
    for (const char c : value) {
        if (c != ' ' && c != '\t' && c != '\n') {
            compact.push_back(c);
        }
    }
    std::string text;
    std::size_t i = 0;
    if (i < compact.size() && (compact[i] == '+' || compact[i] == '-')) {
        text.push_back(compact[i++]);
    }
    bool digits = false;
    bool point = false;
    for (; i < compact.size(); ++i) {
        if (IsDigit(compact[i])) {
            digits = true;
        } else if (compact[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
        text.push_back(compact[i]);
    }
    if (!digits) {
        return 0;
    }
    if (i < compact.size() && std::string_view("eEdD").find(compact[i]) != std::string_view::npos) {
        std::string exponent = "e";
        std::size_t j = i + 1;
        if (j < compact.size() && (compact[j] == '+' || compact[j] == '-')) {
            exponent.push_back(compact[j++]);
        }
        const std::size_t first = j;
        while (j < compact.size() && IsDigit(compact[j])) {
            exponent.push_back(compact[j++]);
        }
        if (j > first) {
            text += exponent;
        }
    }
    errno = 0;
    const double number = std::strtod(text.c_str(), nullptr);
    if (errno == ERANGE && std::isinf(number)) {
        return std::nullopt;
    }
    const double rounded = std::nearbyint(number);
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) {
        return std::nullopt;
    }
    return static_cast<int32_t>(rounded);
}

std::string BufferNumberModel::Disagreement(std::string_view value) {
    const std::optional<int32_t> expected = Of(value);
    int32_t number = 0;
    std::string error;
    const bool read = ParseBufferNumber(value, number, error);
    const auto show = [](const std::optional<int32_t>& n) {
        return n ? std::to_string(*n) : std::string("out of range");
    };
    const std::optional<int32_t> got = read ? std::optional<int32_t>(number) : std::nullopt;
    if (got == expected) {
        return {};
    }
    return "ParseBufferNumber gives " + show(got) + ", the value reads as " + show(expected);
}

} // namespace korvex::test
