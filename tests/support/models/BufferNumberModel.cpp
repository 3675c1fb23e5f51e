#include "BufferNumberModel.h"

#include "settings/BufferNumber.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace korvex::test {

namespace {

// The form of a number as a small state machine over character classes,
// written apart from the reader's own scanning: each character either moves
// the machine on or stops it, and the longest prefix that ended in an
// accepting state is the number's text.
enum class State { Start, Sign, Whole, LonePoint, Fraction, Mark, MarkSign, Exponent };
enum class Class { Digit, Sign, Point, Mark, Other };

Class ClassOf(char c) {
    if (c >= '0' && c <= '9') {
        return Class::Digit;
    }
    switch (c) {
    case '+':
    case '-':
        return Class::Sign;
    case '.':
        return Class::Point;
    case 'e':
    case 'E':
    case 'd':
    case 'D':
        return Class::Mark;
    default:
        return Class::Other;
    }
}

// The next state, or false when the character ends the number.
bool Step(State state, Class c, State& next) {
    switch (state) {
    case State::Start:
        next = c == Class::Sign    ? State::Sign
               : c == Class::Digit ? State::Whole
               : c == Class::Point ? State::LonePoint
                                   : state;
        return c == Class::Sign || c == Class::Digit || c == Class::Point;
    case State::Sign:
        next = c == Class::Digit ? State::Whole : State::LonePoint;
        return c == Class::Digit || c == Class::Point;
    case State::Whole:
        next = c == Class::Digit ? State::Whole : c == Class::Point ? State::Fraction : State::Mark;
        return c == Class::Digit || c == Class::Point || c == Class::Mark;
    case State::LonePoint:
        next = State::Fraction;
        return c == Class::Digit;
    case State::Fraction:
        next = c == Class::Digit ? State::Fraction : State::Mark;
        return c == Class::Digit || c == Class::Mark;
    case State::Mark:
        next = c == Class::Sign ? State::MarkSign : State::Exponent;
        return c == Class::Sign || c == Class::Digit;
    case State::MarkSign:
    case State::Exponent:
        next = State::Exponent;
        return c == Class::Digit;
    }
    return false;
}

bool Accepting(State state) {
    return state == State::Whole || state == State::Fraction || state == State::Exponent;
}

} // namespace

std::optional<int32_t> BufferNumberModel::Of(std::string_view value) {
    State state = State::Start;
    std::string text;         // the characters the machine took, "e" for the mark
    std::size_t accepted = 0; // how many of them form the number
    for (const char c : value) {
        if (c == ' ' || c == '\t' || c == '\n') {
            continue; // blanks count nowhere
        }
        State next = state;
        const Class kind = ClassOf(c);
        if (!Step(state, kind, next)) {
            break;
        }
        state = next;
        text.push_back(kind == Class::Mark ? 'e' : c);
        if (Accepting(state)) {
            accepted = text.size();
        }
    }
    if (accepted == 0) {
        return 0;
    }
    text.resize(accepted);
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
