#pragma once

#include <QChar>
#include <QString>
#include <optional>

// Checks of the payee's address as the user types it. They only tell; what the user typed is never refused.

// Whether `code` is one of the three-letter country codes of ISO 3166-1 as currently assigned, written as
// the standard writes it: exactly three upper-case letters ("NLD"; not "nld", " NLD" or "NL").
bool IsCountryCode(const QString& code);

// A character typed in the country code: a letter becomes its upper-case form, independent of the user's
// locale (so "i" is "I" everywhere); other characters, and letters without a one-character upper-case
// form, are left as they are.
void UpperCaseCountryKey(QChar& key);

// Whether the payee's postal code is to be a Dutch one: the country is "NLD", or none is given.
bool IsDutchAddress(const QString& country);

// A Dutch postal code in its written form "1234 AB": four digits, the first not 0, then two letters, with
// or without one space between them, in either case, spaces around it ignored ("1234ab", "1234 ab" and
// " 1234AB " all give "1234 AB"). The letter pairs SA, SD and SS are never given out and do not count.
// Anything else, the empty text included, cannot be a Dutch postal code: no value.
std::optional<QString> NormaliseDutchPostalCode(const QString& text);
