#include "platform/sys/FormatSettings.h"

#include <QDate>
#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace {

// Qt's "dd/MM/yyyy" to the Delphi-style lower-case pattern the settings hold.
QString delphiPattern(QString qtFormat) {
    return qtFormat.replace(QLatin1String("MM"), QLatin1String("mm"))
        .replace(QLatin1Char('M'), QLatin1Char('m'));
}

QChar firstSeparator(const QString& pattern) {
    for (const QChar c : pattern) {
        if (!c.isLetter()) {
            return c;
        }
    }
    return QLatin1Char('-');
}

} // namespace

TFormatSettings TFormatSettings::FromSystemLocale() {
    const QLocale locale = QLocale::system();
    TFormatSettings s;
    s.ShortDateFormat = delphiPattern(locale.dateFormat(QLocale::ShortFormat));
    s.LongDateFormat = s.ShortDateFormat;
    const QString dec = locale.decimalPoint();
    const QString grp = locale.groupSeparator();
    s.DecimalSeparator = dec.isEmpty() ? QLatin1Char('.') : dec.at(0);
    s.ThousandSeparator = grp.isEmpty() ? QLatin1Char(',') : grp.at(0);
    s.DateSeparator = firstSeparator(s.ShortDateFormat);
    s.TimeSeparator = QLatin1Char(':');
    s.CurrencyString = locale.currencySymbol();
    return s;
}

TFormatSettings& FormatSettings() {
    static TFormatSettings settings = TFormatSettings::FromSystemLocale();
    return settings;
}

namespace {

// Digits of |value| rounded to `decimals` places, as an integer part and a fraction part.
void splitRounded(long double value, int decimals, QString& whole, QString& fraction) {
    const long double scale = std::pow(10.0L, decimals);
    const long double scaled = std::round(std::fabs(value) * scale);
    // Printed, not cast: beyond 2^64 an integer cast has no defined result. Without decimals the text
    // holds digits only, whatever the process locale.
    QString digits = QString::asprintf("%.0Lf", scaled);
    while (digits.size() <= decimals) {
        digits.prepend(QLatin1Char('0'));
    }
    whole = digits.left(digits.size() - decimals);
    fraction = digits.right(decimals);
}

QString groupThousands(const QString& whole, QChar separator) {
    QString out;
    const int n = int(whole.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) {
            out += separator;
        }
        out += whole.at(i);
    }
    return out;
}

} // namespace

QString FormatGeneral(long double value) {
    // Up to 15 significant digits, as a general number format shows a money value.
    QString text = QString::number(static_cast<double>(value), 'g', 15);
    if (text.contains(QLatin1Char('e'))) {
        text = QString::number(static_cast<double>(value), 'f', 4);
        while (text.endsWith(QLatin1Char('0'))) {
            text.chop(1);
        }
        if (text.endsWith(QLatin1Char('.'))) {
            text.chop(1);
        }
    }
    text.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
    return text;
}

QString FormatFloat(const QString& format, long double value) {
    if (format.isEmpty()) {
        return FormatGeneral(value);
    }
    const int point = int(format.indexOf(QLatin1Char('.')));
    const QString intPart = point < 0 ? format : format.left(point);
    const int decimals = point < 0 ? 0 : int(format.size() - point - 1);
    QString whole;
    QString fraction;
    splitRounded(value, decimals, whole, fraction);
    if (intPart.contains(QLatin1Char(','))) {
        whole = groupThousands(whole, FormatSettings().ThousandSeparator);
    }
    QString text = whole;
    if (decimals > 0) {
        text += FormatSettings().DecimalSeparator + fraction;
    }
    // Plain character tests: this runs for every number shown, and a pattern would be compiled each time.
    const bool isZero = std::none_of(text.cbegin(), text.cend(),
                                     [](QChar c) { return c.unicode() >= u'1' && c.unicode() <= u'9'; });
    if (value < 0 && !isZero) {
        text.prepend(QLatin1Char('-'));
    }
    return text;
}

bool TryParseNumber(const QString& text, long double& value) {
    const TFormatSettings& s = FormatSettings();
    const QString t = text.trimmed();
    // The text in C notation: the settings' decimal separator becomes ".", and any other character than
    // digits, signs and the exponent letter makes it no number. A thousands separator is such a character,
    // as in the old conversions ("1.5" is not 15), and so is a "." that is not the decimal separator.
    std::string c;
    c.reserve(size_t(t.size()));
    for (const QChar ch : t) {
        const char16_t u = ch.unicode();
        if (ch == s.DecimalSeparator) {
            c += '.';
        } else if ((u >= u'0' && u <= u'9') || u == u'+' || u == u'-' || u == u'e' || u == u'E') {
            c += char(u);
        } else {
            return false;
        }
    }
    // [+-] (digits [. digits] | . digits) [(e|E) [+-] digits]
    size_t i = 0;
    const auto digits = [&c, &i] {
        const size_t start = i;
        while (i < c.size() && c[i] >= '0' && c[i] <= '9') {
            ++i;
        }
        return i - start;
    };
    const bool negative = i < c.size() && c[i] == '-';
    if (i < c.size() && (c[i] == '+' || c[i] == '-')) {
        ++i;
    }
    const size_t mantissa = i;
    size_t count = digits();
    if (i < c.size() && c[i] == '.') {
        ++i;
        count += digits();
    }
    if (count == 0) {
        return false;
    }
    if (i < c.size() && (c[i] == 'e' || c[i] == 'E')) {
        ++i;
        if (i < c.size() && (c[i] == '+' || c[i] == '-')) {
            ++i;
        }
        if (digits() == 0) {
            return false;
        }
    }
    if (i != c.size()) {
        return false;
    }
    // A number the general format cannot show (beyond the range of a double, or too small to be anything
    // but 0 there) is no number. QString reads C notation whatever the process's locale is.
    bool ok = false;
    const double asDouble = QString::fromLatin1(c.data(), qsizetype(c.size())).toDouble(&ok);
    if (!ok || !std::isfinite(asDouble)) {
        return false;
    }
    // from_chars too, and correctly rounded to the wider type.
    long double parsed = 0;
    const char* first = c.data() + mantissa;
    const char* last = c.data() + c.size();
    const auto [end, error] = std::from_chars(first, last, parsed);
    if (error != std::errc() || end != last || !std::isfinite(parsed)) {
        return false;
    }
    value = negative ? -parsed : parsed;
    return true;
}

QString FormatDate(const QString& format, const QDate& date) {
    if (!date.isValid()) {
        return QString();
    }
    QString out;
    const QString f = format.toLower();
    for (int i = 0; i < f.size();) {
        const QChar c = f.at(i);
        int run = 1;
        while (i + run < f.size() && f.at(i + run) == c) {
            ++run;
        }
        if (c == QLatin1Char('d')) {
            out += run >= 2 ? QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'))
                            : QString::number(date.day());
        } else if (c == QLatin1Char('m')) {
            out += run >= 2 ? QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'))
                            : QString::number(date.month());
        } else if (c == QLatin1Char('y')) {
            out += run >= 3 ? QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'))
                            : QStringLiteral("%1").arg(date.year() % 100, 2, 10, QLatin1Char('0'));
        } else if (c == QLatin1Char('/')) {
            out += QString(run, FormatSettings().DateSeparator);
        } else {
            out += QString(run, format.at(i));
        }
        i += run;
    }
    return out;
}

bool TryParseDate(const QString& text, QDate& date) {
    const TFormatSettings& s = FormatSettings();
    const QStringList parts = text.trimmed().split(s.DateSeparator);
    if (parts.size() != 3) {
        return false;
    }
    // The order of day, month and year follows the short date format.
    const QString order = s.ShortDateFormat.toLower();
    const int di = int(order.indexOf(QLatin1Char('d')));
    const int mi = int(order.indexOf(QLatin1Char('m')));
    const int yi = int(order.indexOf(QLatin1Char('y')));
    QList<QPair<int, char>> positions{{di, 'd'}, {mi, 'm'}, {yi, 'y'}};
    std::sort(positions.begin(), positions.end());
    int day = 0, month = 0, year = 0;
    for (int k = 0; k < 3; ++k) {
        const QString part = parts.at(k).trimmed();
        bool ok = false;
        const int v = part.toInt(&ok);
        if (!ok || part.isEmpty() || part.startsWith(QLatin1Char('-')) || part.startsWith(QLatin1Char('+'))) {
            return false;
        }
        switch (positions.at(k).second) {
        case 'd':
            day = v;
            break;
        case 'm':
            month = v;
            break;
        default:
            year = v;
            if (part.size() <= 2) {
                const int now = QDate::currentDate().year();
                year += (now / 100) * 100;
                if (year > now + 50) {
                    year -= 100;
                } else if (year <= now - 50) {
                    year += 100;
                }
            }
        }
    }
    const QDate parsed(year, month, day);
    if (!parsed.isValid()) {
        return false;
    }
    date = parsed;
    return true;
}
