#include "support/RoundUp.h"

#include "platform/sys/Exception.h"

#include <cmath>
#include <limits>

namespace {

[[noreturn]] void overflow() {
    throw EOverflow(QStringLiteral("Integer overflow"));
}

} // namespace

qint64 RoundUp(long double x) {
    constexpr long double lowest = -0x1p63L; // exactly the smallest qint64
    constexpr long double beyond = 0x1p63L;  // one past the largest qint64
    const long double t = std::trunc(x);
    // Written so that NaN fails the test as well.
    if (!(t >= lowest && t < beyond)) {
        overflow();
    }
    const qint64 whole = static_cast<qint64>(t);
    if (x - t == 0.0L) {
        return whole;
    }
    if (x >= 0) {
        if (whole == std::numeric_limits<qint64>::max()) {
            overflow();
        }
        return whole + 1;
    }
    if (whole == std::numeric_limits<qint64>::min()) {
        overflow();
    }
    return whole - 1;
}
