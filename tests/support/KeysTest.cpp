#include "platform/sys/FormatSettings.h"
#include "support/KeyFilters.h"
#include "support/RegionalSettings.h"

#include <QDate>
#include <QLocale>
#include <QTest>

class KeysTest : public QObject {
    Q_OBJECT

private slots:
    void filters_data() {
        QTest::addColumn<QChar>("key");
        QTest::addColumn<bool>("numberKeeps");
        QTest::addColumn<bool>("decimalKeeps");
        QTest::newRow("7") << QChar(u'7') << true << true;
        QTest::newRow("0") << QChar(u'0') << true << true;
        QTest::newRow("9") << QChar(u'9') << true << true;
        QTest::newRow("-") << QChar(u'-') << true << true;
        QTest::newRow("%") << QChar(u'%') << true << true;
        QTest::newRow("'") << QChar(u'\'') << true << true;
        QTest::newRow("backspace") << QChar(8) << true << true;
        QTest::newRow(",") << QChar(u',') << false << true;
        QTest::newRow(".") << QChar(u'.') << false << true;
        QTest::newRow("+") << QChar(u'+') << false << false;
        QTest::newRow("E") << QChar(u'E') << false << false;
        QTest::newRow("e") << QChar(u'e') << false << false;
        QTest::newRow("a") << QChar(u'a') << false << false;
        QTest::newRow("space") << QChar(u' ') << false << false;
        QTest::newRow("e acute") << QChar(0x00E9) << false << false;
        QTest::newRow("Enter") << QChar(13) << false << false;
        QTest::newRow("Escape") << QChar(27) << false << false;
        QTest::newRow("Ctrl+V") << QChar(22) << false << false;
        QTest::newRow("Ctrl+C") << QChar(3) << false << false;
        QTest::newRow("Ctrl+X") << QChar(24) << false << false;
        QTest::newRow("Tab") << QChar(9) << false << false;
        QTest::newRow("$ (below %)") << QChar(u'$') << false << false;
        QTest::newRow("& (between % and ')") << QChar(u'&') << false << false;
        QTest::newRow("( (above ')") << QChar(u'(') << false << false;
        QTest::newRow("/ (between . and 0)") << QChar(u'/') << false << false;
        QTest::newRow(": (above 9)") << QChar(u':') << false << false;
        QTest::newRow("0x80") << QChar(0x80) << false << false;
        QTest::newRow("euro sign") << QChar(0x20AC) << false << false;
        QTest::newRow("Arabic-Indic seven") << QChar(0x0667) << false << false;
        QTest::newRow("full-width seven") << QChar(0xFF17) << false << false;
    }

    void filters() {
        QFETCH(QChar, key);
        QFETCH(bool, numberKeeps);
        QFETCH(bool, decimalKeeps);
        QChar number = key;
        FilterNumberKey(number);
        QCOMPARE(number, numberKeeps ? key : QChar(0));
        QChar decimal = key;
        FilterDecimalKey(decimal);
        QCOMPARE(decimal, decimalKeeps ? key : QChar(0));
    }

    // Whatever the settings were before, the Dutch conventions hold afterwards.
    void regionalSettingsAreDutch() {
        const QLocale defaultLocale;
        TFormatSettings& settings = FormatSettings();
        settings.ShortDateFormat = QStringLiteral("m/d/yyyy");
        settings.LongDateFormat = QStringLiteral("mmmm d, yyyy");
        settings.DecimalSeparator = QLatin1Char('.');
        settings.ThousandSeparator = QLatin1Char(',');
        settings.DateSeparator = QLatin1Char('/');
        settings.TimeSeparator = QLatin1Char('.');
        settings.CurrencyString = QStringLiteral("$");

        ApplyRegionalSettings();

        QCOMPARE(FormatFloat(QStringLiteral("#,0"), 1234), QStringLiteral("1.234"));
        QCOMPARE(FormatFloat(QStringLiteral("#,0"), 12500), QStringLiteral("12.500"));
        long double share = 0;
        QVERIFY(TryParseNumber(QStringLiteral("50,5"), share));
        QCOMPARE(double(share), 50.5);
        QDate born;
        QVERIFY(TryParseDate(QStringLiteral("15-03-1960"), born));
        QCOMPARE(born, QDate(1960, 3, 15));
        QVERIFY(!TryParseDate(QStringLiteral("03/15/1960"), born));
        QCOMPARE(FormatDate(QStringLiteral("DD-MM-YYYY"), QDate(1960, 3, 15)), QStringLiteral("15-03-1960"));

        QCOMPARE(settings.ShortDateFormat, QStringLiteral("dd-mm-yy"));
        QCOMPARE(settings.LongDateFormat, QStringLiteral("dd-mm-yyyy"));
        QCOMPARE(settings.TimeSeparator, QLatin1Char(':'));
        QCOMPARE(settings.CurrencyString, QString(QChar(0x20AC)));
        // Qt's own locale, which the host formats with, is untouched.
        QCOMPARE(QLocale(), defaultLocale);
    }
};

QTEST_MAIN(KeysTest)

#include "KeysTest.moc"
