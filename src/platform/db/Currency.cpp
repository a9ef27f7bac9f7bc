#include "platform/db/Currency.h"

#include "platform/sys/Exception.h"

#include <cmath>

Currency Currency::FromDouble(double value) {
    // Scaled in extended precision so that a stored 0.00005-style half is judged on the value as stored.
    const long double scaled = static_cast<long double>(value) * Scale;
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2233720368547758e18L) {
        throw ERangeError(QStringLiteral("%1 is outside the range of a money amount").arg(value));
    }
    return Currency(std::llround(scaled));
}
