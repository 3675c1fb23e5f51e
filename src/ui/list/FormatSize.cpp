/*
 * Scales the size in integer arithmetic, so no floating-point error can tip a tie: it rounds to
 * ten-thousandths, again if the unit becomes mb, and last to hundredths before the digits are
 * joined.
 */
#include "ui/list/FormatSize.h"

#include <QLocale>

namespace korvex {

namespace {

// numerator / denominator rounded to the nearest integer, halves to even.
int64_t DivideHalfEven(int64_t numerator, int64_t denominator) {
    int64_t quotient = numerator / denominator;
    int64_t remainder = numerator % denominator;
    // Division truncates towards zero; this makes it a floor, so -7 / 2 gives -4 with remainder 1,
    // and the tie stays at the even -4.
    if (remainder < 0) {
        remainder += denominator;
        --quotient;
    }
    const int64_t twice = remainder * 2;
    if (twice > denominator || (twice == denominator && quotient % 2 != 0)) {
        ++quotient;
    }
    return quotient;
}

} // namespace

QString FormatSize(int32_t size) {
    if (size <= 1024) {
        return QString::number(size) + QStringLiteral(" bytes");
    }
    // Fixed point with four decimal places: value / 10000 is the number.
    int64_t value = DivideHalfEven(static_cast<int64_t>(size) * 10000, 1024);
    QString unit = QStringLiteral(" kb");
    // 1048576 bytes give exactly 10240000 and stay 1024 kb; one byte more gives 10240010 and
    // becomes 1 mb.
    if (value > 1024 * 10000) {
        value = DivideHalfEven(value, 1024);
        unit = QStringLiteral(" mb");
    }
    const int64_t hundredths = DivideHalfEven(value, 100);
    const int64_t whole = hundredths / 100;
    const int64_t fraction = hundredths % 100;
    QString text = QString::number(whole);
    if (fraction != 0) {
        // The padding keeps 5 hundredths as 05, while 1536 bytes give 50, which loses its zero for
        // 1.5 kb.
        QString digits = QStringLiteral("%1").arg(fraction, 2, 10, QLatin1Char('0'));
        if (digits.endsWith(QLatin1Char('0'))) {
            digits.chop(1);
        }
        text += QLocale().decimalPoint() + digits;
    }
    return text + unit;
}

} // namespace korvex
