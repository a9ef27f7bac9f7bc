#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <compare>
#include <optional>

// A money amount as the engine hands it to the module: a fixed-point value with four decimals, held as
// a 64-bit integer count of 1/10 000 units.
class Currency {
public:
    static constexpr qint64 Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency FromScaled(qint64 scaled) { return Currency(scaled); }
    static constexpr Currency FromWhole(qint64 whole) { return Currency(whole * Scale); }
    // Nearest 1/10 000 of a stored floating-point amount (halves away from zero).
    static Currency FromDouble(double value);
    // An amount written in decimal digits ("-12.3456", as a server's exact numeric type hands it over),
    // rounded to 1/10 000 (halves away from zero) without passing through a binary fraction; nullopt
    // for text that is no such number or lies outside the range.
    static std::optional<Currency> FromDecimalText(QStringView text);
    // The amount in decimal digits with four decimals, for a server's exact numeric type.
    QString ToDecimalText() const;

    constexpr qint64 Scaled() const { return m_scaled; }
    double ToDouble() const { return double(m_scaled) / double(Scale); }
    long double ToExtended() const { return static_cast<long double>(m_scaled) / Scale; }

    constexpr Currency operator+(Currency other) const { return Currency(m_scaled + other.m_scaled); }
    constexpr Currency operator-(Currency other) const { return Currency(m_scaled - other.m_scaled); }
    constexpr auto operator<=>(const Currency&) const = default;

private:
    constexpr explicit Currency(qint64 scaled) : m_scaled(scaled) {}
    qint64 m_scaled = 0;
};
