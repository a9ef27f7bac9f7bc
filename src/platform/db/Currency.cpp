/*
 * Converts money amounts between doubles, decimal text and the 64-bit scaled count. Both parsers
 * reject what does not fit, FromDouble by throwing and FromDecimalText by returning nullopt. The
 * text path works on integers alone, so it loses nothing to binary fractions.
 */
#include "platform/db/Currency.h"

#include "platform/sys/Exception.h"

#include <algorithm>
#include <cmath>
#include <limits>

Currency Currency::FromDouble(double value) {
    // Scaled in extended precision so that a stored 0.00005-style half is judged on the value as stored.
    const long double scaled = static_cast<long double>(value) * Scale;
    // The negated test also catches NaN and infinities. The bound lies at the edge of the 64-bit
    // range, so llround gets only values it can represent.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2233720368547758e18L) {
        throw ERangeError(QStringLiteral("%1 is outside the range of a money amount").arg(value));
    }
    return Currency(std::llround(scaled));
}

std::optional<Currency> Currency::FromDecimalText(QStringView text) {
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == QLatin1Char('-') || text.front() == QLatin1Char('+'))) {
        negative = text.front() == QLatin1Char('-');
        text = text.mid(1);
    }
    // Tested before each multiplication: a value within it still has room for one more digit and
    // the final round-up.
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 10 - 10;
    qint64 scaled = 0;
    int decimals = -1; // digits seen after the point; -1 before it
    bool digits = false;
    bool roundUp = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('.') && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
        digits = true;
        const int digit = c.unicode() - '0';
        if (decimals >= 4) {
            // The first digit past the fourth decimal decides the rounding; the rest cannot change it.
            if (decimals == 4) {
                roundUp = digit >= 5;
            }
            ++decimals;
            continue;
        }
        if (scaled > limit) {
            return std::nullopt;
        }
        scaled = scaled * 10 + digit;
        if (decimals >= 0) {
            ++decimals;
        }
    }
    if (!digits) {
        return std::nullopt;
    }
    // Fills up missing decimals: "12.5" arrives as 125 with one decimal and leaves as 125000.
    for (int d = std::max(decimals, 0); d < 4; ++d) {
        if (scaled > limit) {
            return std::nullopt;
        }
        scaled *= 10;
    }
    if (roundUp) {
        ++scaled;
    }
    // The sign comes last, so "-0.00005" rounds to 1 and then becomes -1.
    return Currency(negative ? -scaled : scaled);
}

QString Currency::ToDecimalText() const {
    // Unsigned negation gives the lowest 64-bit value a magnitude too, where a signed one would
    // overflow.
    const quint64 magnitude = m_scaled < 0 ? quint64(0) - quint64(m_scaled) : quint64(m_scaled);
    return (m_scaled < 0 ? QLatin1String("-") : QLatin1String("")) + QString::number(magnitude / Scale) +
           QLatin1Char('.') + QStringLiteral("%1").arg(magnitude % Scale, 4, 10, QLatin1Char('0'));
}
