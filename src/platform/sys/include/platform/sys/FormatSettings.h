#pragma once

#include <QChar>
#include <QString>

// The one set of number and date conventions that every conversion of the module uses. It starts from the
// system locale and belongs to the module alone: changing it touches neither Qt's default locale nor the
// host's formatting.
struct TFormatSettings {
    QString ShortDateFormat; // e.g. "dd-mm-yy"
    QString LongDateFormat;  // e.g. "dd-mm-yyyy"
    QChar DecimalSeparator;
    QChar ThousandSeparator;
    QChar DateSeparator;
    QChar TimeSeparator;
    QString CurrencyString;

    static TFormatSettings FromSystemLocale();
};

// The module-wide settings, created from the system locale at first use.
TFormatSettings& FormatSettings();

// Formats a number with a numeric display format: "#,0" (whole number with thousands separators), "0",
// "#,0.00" and the like; an empty format gives the general format (shortest exact text, decimal separator
// of the settings, no thousands separator).
QString FormatFloat(const QString& format, long double value);

// The general number format used for editing: no thousands separator, decimal separator of the settings.
QString FormatGeneral(long double value);

// Parses a number written with the settings' decimal separator (a leading sign, an exponent; no thousands
// separators, no currency symbol). Returns false for anything else. Only the settings count: the process's
// C locale (LC_NUMERIC) has no say.
bool TryParseNumber(const QString& text, long double& value);

class QDate;

// Formats a date with a Delphi-style pattern ("dd-mm-yyyy", "DD-MM-YYYY", "d/m/yy"): d, dd, m, mm, yy, yyyy
// in any letter case; "/" stands for the settings' date separator, other characters are copied.
QString FormatDate(const QString& format, const QDate& date);

// Reads a date in the order of the short date format (day, month, year for the Dutch settings), its parts
// separated by the settings' date separator. Two-digit years fall within 50 years of today. Returns false
// for a text that is no valid date (31-02-2009 included).
bool TryParseDate(const QString& text, QDate& date);
