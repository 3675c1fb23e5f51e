#pragma once

#include <QString>

#include <cstdint>

namespace korvex {

// The label texts of the percentages 0 to 100 ("0%" to "100%"), made once,
// so a progress report copies a shared string instead of building one.
class PercentText {
public:
    static constexpr uint8_t Maximum = 100;

    // percent must be at most Maximum.
    static const QString& Of(uint8_t percent) { return Texts()[percent]; }

private:
    static const QString* Texts();
};

} // namespace korvex
