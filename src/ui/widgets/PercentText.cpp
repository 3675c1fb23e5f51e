/*
 * Builds the table on the first call and returns its start; it has 101 entries, so index 100 holds
 * "100%".
 */
#include "ui/widgets/PercentText.h"

#include <array>

namespace korvex {

const QString* PercentText::Texts() {
    static const std::array<QString, Maximum + 1> texts = [] {
        std::array<QString, Maximum + 1> made;
        for (int value = 0; value <= Maximum; ++value) {
            made[static_cast<std::size_t>(value)] = QString::number(value) + QLatin1Char('%');
        }
        return made;
    }();
    return texts.data();
}

} // namespace korvex
