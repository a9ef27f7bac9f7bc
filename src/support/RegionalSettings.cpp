#include "support/RegionalSettings.h"

#include "platform/sys/FormatSettings.h"

void ApplyRegionalSettings() {
    TFormatSettings& settings = FormatSettings();
    settings.ShortDateFormat = QStringLiteral("dd-mm-yy");
    settings.LongDateFormat = QStringLiteral("dd-mm-yyyy");
    settings.DecimalSeparator = QLatin1Char(',');
    settings.ThousandSeparator = QLatin1Char('.');
    settings.DateSeparator = QLatin1Char('-');
    settings.TimeSeparator = QLatin1Char(':');
    settings.CurrencyString = QString(QChar(0x20AC));
}
