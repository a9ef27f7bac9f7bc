// Number and money text: what the parser accepts must format and read back to the same value, and
// converting it to money must either fit or be refused, never wrap.
#include "FuzzInput.h"
#include "platform/db/Currency.h"
#include "platform/sys/FormatSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = FuzzText(data, size);
    long double value = 0;
    if (!TryParseNumber(text, value)) {
        return 0;
    }
    if (std::isnan(value)) {
        std::abort(); // no text is "not a number"
    }
    if (!std::isfinite(value)) {
        return 0;
    }
    (void)FormatFloat(QStringLiteral("#,0.00"), value);
    // Within the money range the editing format (15 significant digits, at least four decimals) reads
    // back to the same value at that precision.
    if (std::fabs(static_cast<double>(value)) < 9.0e14) {
        long double again = 0;
        const long double tolerance = std::max(0.00005L, std::fabs(value) * 1e-14L);
        if (!TryParseNumber(FormatGeneral(value), again) || std::fabs(again - value) > tolerance) {
            std::abort();
        }
        const Currency money = Currency::FromDouble(static_cast<double>(value));
        if (std::fabs(money.ToDouble() - static_cast<double>(value)) >
            0.00005 + std::fabs(double(value)) * 1e-15) {
            std::abort(); // money keeps the value to four decimals
        }
    }
    return 0;
}
