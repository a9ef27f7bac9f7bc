// Number text read with the module's own format settings, whatever the process's C locale says.
#include "platform/sys/FormatSettings.h"

#include <QTest>
#include <clocale>
#include <optional>

namespace {

// The process locales each case runs under: the C locale, and one whose decimal point is a comma, as a
// Dutch desktop session sets it.
const char* const kProcessLocales[] = {"C", "nl_NL.UTF-8"};

// Both characters travel together so that a data row names one convention; parseNumber_data splits
// the pair into two QChar columns, which QFETCH can read without a metatype of its own.
struct Separators {
    QChar decimal;
    QChar thousands;
};

// The two conventions are mirror images, so one text tells them apart: "12,5" is 12.5 under kDutch
// and no number under kEnglish.
const Separators kDutch{QLatin1Char(','), QLatin1Char('.')};
const Separators kEnglish{QLatin1Char('.'), QLatin1Char(',')};

} // namespace

// QTest::addColumn and QFETCH carry the optional through QVariant, which needs this declaration.
// It has to stand outside any namespace and before the first use of the type.
Q_DECLARE_METATYPE(std::optional<long double>)

class FormatSettingsTest : public QObject {
    Q_OBJECT

private slots:
    // FormatSettings() hands out the shared settings themselves, not a copy, so what a test
    // assigns stays in force until cleanup puts m_saved back.
    void init() { m_saved = FormatSettings(); }
    // Runs after each data row, also when a check failed and left the test early, so neither the
    // separators nor the process locale leak into the next row.
    void cleanup() {
        FormatSettings() = m_saved;
        std::setlocale(LC_ALL, "C");
    }

    void processLocaleIsReallyDifferent() {
        // The cases below mean something only if the second locale's C functions read "12.5" otherwise.
        QVERIFY2(std::setlocale(LC_ALL, "nl_NL.UTF-8") != nullptr,
                 "the locale nl_NL.UTF-8 is not installed (scripts/deps installs it)");
        QCOMPARE(*std::localeconv()->decimal_point, ',');
        // Under a decimal comma strtold stops at the point: "12.5" gives 12 and leaves ".5"
        // unread. A parser built on the C functions would therefore pass under "C" and fail under
        // the second locale.
        QCOMPARE(std::strtold("12.5", nullptr), 12.0L);
    }

    void parseNumber_data() {
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<QChar>("thousands");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<long double>>("expected"); // none: no number

        // The texts are decoded as UTF-8 because of the euro sign in the currency row; the others
        // are plain ASCII.
        const auto row = [](const char* name, Separators s, const char* text, std::optional<long double> v) {
            QTest::newRow(name) << s.decimal << s.thousands << QString::fromUtf8(text) << v;
        };
        const std::optional<long double> none;
        row("nl: share 12,5", kDutch, "12,5", 12.5L);
        row("nl: amount 1200,50", kDutch, "1200,50", 1200.5L);
        // The expected value is a long double literal and the comparison is exact. Where long
        // double is wider than double, a parser that went through double would return a slightly
        // different 0.1 and fail here.
        row("nl: 0,1 as near as the type goes", kDutch, "0,1", 0.1L);
        row("nl: whole", kDutch, "1234", 1234.0L);
        row("nl: signs", kDutch, "-0,25", -0.25L);
        row("nl: plus sign", kDutch, "+7", 7.0L);
        row("nl: trailing comma", kDutch, "12,", 12.0L);
        row("nl: leading comma", kDutch, ",5", 0.5L);
        row("nl: exponent", kDutch, "1,5e2", 150.0L);
        row("nl: spaces around", kDutch, "  3,5 ", 3.5L);
        // Nineteen significant digits, more than a double can hold, so the last decimals survive
        // only if the digits are gathered in long double.
        row("nl: largest money amount", kDutch, "922337203685477,5807", 922337203685477.5807L);
        // The thousands separator is refused rather than skipped. Skipping it would silently turn
        // "1.5" into 15.
        row("nl: a point is the thousands separator", kDutch, "1.5", none);
        row("nl: grouped thousands", kDutch, "1.200,50", none);
        row("nl: points twice", kDutch, "1.2.3", none);
        row("nl: two commas", kDutch, "1,2,3", none);
        row("nl: comma alone", kDutch, ",", none);
        row("nl: sign alone", kDutch, "-", none);
        row("nl: exponent without digits", kDutch, "1e", none);
        row("nl: exponent first", kDutch, "e5", none);
        row("nl: two signs", kDutch, "+-1", none);
        row("nl: sign after digits", kDutch, "1-", none);
        row("nl: space inside", kDutch, "1 000", none);
        row("nl: currency symbol", kDutch, "\u20AC 5", none);
        row("nl: hexadecimal", kDutch, "0x10", none);
        row("nl: infinity", kDutch, "inf", none);
        row("nl: not a number", kDutch, "nan", none);
        row("nl: beyond the type", kDutch, "1e99999", none);
        // A wider long double can hold 1e400, but the largest double is about 1.8e308. The
        // accepted range is thus that of double, even though the result is a long double.
        row("nl: beyond a double", kDutch, "1e400", none);
        // Too small for a double, whose least positive value is about 4.9e-324. It is refused, not
        // rounded to zero.
        row("nl: below a double", kDutch, "1E-4000", none);
        row("nl: empty", kDutch, "", none);
        row("en: share 12.5", kEnglish, "12.5", 12.5L);
        row("en: a comma is the thousands separator", kEnglish, "12,5", none);
    }

    void parseNumber() {
        QFETCH(QChar, decimal);
        QFETCH(QChar, thousands);
        QFETCH(QString, text);
        QFETCH(std::optional<long double>, expected);
        FormatSettings().DecimalSeparator = decimal;
        FormatSettings().ThousandSeparator = thousands;
        for (const char* locale : kProcessLocales) {
            QVERIFY2(std::setlocale(LC_ALL, locale) != nullptr, locale);
            // A marker that no row expects, so a write on the failing path shows up in the check
            // below.
            long double value = -1;
            const bool ok = TryParseNumber(text, value);
            QVERIFY2(ok == expected.has_value(), locale);
            if (ok) {
                // Compared with == because QCOMPARE is tolerant for floating-point values. The
                // message has to narrow to double, so a difference in the last long double digits
                // may not be visible in it.
                QVERIFY2(value == *expected, qPrintable(QStringLiteral("%1 read as %2 under %3")
                                                            .arg(text)
                                                            .arg(double(value), 0, 'g', 20)
                                                            .arg(QLatin1String(locale))));
            } else {
                QCOMPARE(value, -1.0L); // a refused text leaves the value alone
            }
        }
    }

    // What is shown is read back as the same number, under either process locale.
    void formattedNumbersReadBack_data() {
        QTest::addColumn<double>("value");
        QTest::newRow("12,5") << 12.5;
        QTest::newRow("1200,5") << 1200.5;
        QTest::newRow("-0,0001") << -0.0001;
        QTest::newRow("100") << 100.0;
    }

    // TryParseNumber refuses grouped text, so FormatGeneral must not group: 1200.5 has to become
    // "1200,5", as "1.200,5" would not read back. The check for a point catches both grouping and
    // a decimal point taken from the wrong place.
    void formattedNumbersReadBack() {
        QFETCH(double, value);
        FormatSettings().DecimalSeparator = kDutch.decimal;
        FormatSettings().ThousandSeparator = kDutch.thousands;
        for (const char* locale : kProcessLocales) {
            QVERIFY2(std::setlocale(LC_ALL, locale) != nullptr, locale);
            const QString text = FormatGeneral(value);
            QVERIFY2(!text.contains(QLatin1Char('.')), qPrintable(text));
            long double back = 0;
            QVERIFY2(TryParseNumber(text, back), qPrintable(text));
            QCOMPARE(double(back), value);
        }
    }

    // Display formats: grouping, decimals, and no sign on a value that shows as zero.
    void displayFormats_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("grouped millions") << "#,0" << 1234567.0 << "1.234.567";
        QTest::newRow("negative, grouped") << "#,0" << -1234567.0 << "-1.234.567";
        // The sign depends on the rounded digits, not on the value: -0.4 rounds to 0 and loses its
        // minus, while -0.6 in the next row rounds to -1 and keeps it.
        QTest::newRow("small negative shows as zero") << "#,0" << -0.4 << "0";
        QTest::newRow("negative rounds to -1") << "#,0" << -0.6 << "-1";
        QTest::newRow("two decimals, zero") << "0.00" << -0.004 << "0,00";
        QTest::newRow("two decimals, a cent") << "0.00" << -0.25 << "-0,25";
        QTest::newRow("ten") << "#,0" << 10.0 << "10";
    }

    void displayFormats() {
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(QString, shown);
        FormatSettings().DecimalSeparator = kDutch.decimal;
        FormatSettings().ThousandSeparator = kDutch.thousands;
        // In the format text the comma and the point are fixed markers for grouping and decimals;
        // only the output follows the settings. So "0.00" with -0.25 gives "-0,25" here.
        QCOMPARE(FormatFloat(format, value), shown);
    }

private:
    TFormatSettings m_saved;
};

// No application object is made. On Unix, creating one sets the process locale from the
// environment, and these tests choose that locale themselves.
QTEST_APPLESS_MAIN(FormatSettingsTest)
#include "FormatSettingsTest.moc"
