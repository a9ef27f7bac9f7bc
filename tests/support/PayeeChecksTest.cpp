// The payee's country code and Dutch postal code: what counts as one, and the written form of a postal code.
#include "support/PayeeChecks.h"

#include <QTest>

class PayeeChecksTest : public QObject {
    Q_OBJECT

private slots:
    void countryCode_data();
    void countryCode();
    void countryKey_data();
    void countryKey();
    void dutchAddress_data();
    void dutchAddress();
    void dutchPostalCode_data();
    void dutchPostalCode();
};

void PayeeChecksTest::countryCode_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("isCode");
    // The ends of the table and neighbours of its codes, so an order or search fault shows.
    QTest::newRow("first") << QStringLiteral("ABW") << true;
    QTest::newRow("last") << QStringLiteral("ZWE") << true;
    QTest::newRow("before the first") << QStringLiteral("AAA") << false;
    QTest::newRow("after the last") << QStringLiteral("ZZZ") << false;
    QTest::newRow("Netherlands") << QStringLiteral("NLD") << true;
    QTest::newRow("Belgium") << QStringLiteral("BEL") << true;
    QTest::newRow("Germany") << QStringLiteral("DEU") << true;
    QTest::newRow("Curacao") << QStringLiteral("CUW") << true;
    QTest::newRow("Sint Maarten") << QStringLiteral("SXM") << true;
    QTest::newRow("Caribbean Netherlands") << QStringLiteral("BES") << true;
    QTest::newRow("South Sudan") << QStringLiteral("SSD") << true;
    QTest::newRow("Aland") << QStringLiteral("ALA") << true;
    QTest::newRow("between BEL and BEN") << QStringLiteral("BEM") << false;
    QTest::newRow("between NIU and NOR") << QStringLiteral("NLE") << false;
    // Codes that were withdrawn, and ones that only look like a country.
    QTest::newRow("Netherlands Antilles, withdrawn") << QStringLiteral("ANT") << false;
    QTest::newRow("Serbia and Montenegro, withdrawn") << QStringLiteral("SCG") << false;
    QTest::newRow("Yugoslavia, withdrawn") << QStringLiteral("YUG") << false;
    QTest::newRow("German licence plate") << QStringLiteral("GER") << false;
    QTest::newRow("Dutch word") << QStringLiteral("NED") << false;
    QTest::newRow("Kosovo, not assigned") << QStringLiteral("XKX") << false;
    // Only three upper-case letters are the code as written.
    QTest::newRow("lower case") << QStringLiteral("nld") << false;
    QTest::newRow("mixed case") << QStringLiteral("Nld") << false;
    QTest::newRow("two letters") << QStringLiteral("NL") << false;
    QTest::newRow("four letters") << QStringLiteral("NLDA") << false;
    QTest::newRow("leading space") << QStringLiteral(" NLD") << false;
    QTest::newRow("trailing space") << QStringLiteral("NLD ") << false;
    QTest::newRow("country name") << QStringLiteral("NEDERLAND") << false;
    QTest::newRow("digits") << QStringLiteral("528") << false;
    QTest::newRow("full-width letters") << QStringLiteral("\uFF2E\uFF2C\uFF24") << false;
    QTest::newRow("empty") << QString() << false;
}

void PayeeChecksTest::countryCode() {
    QFETCH(QString, code);
    QFETCH(bool, isCode);
    QCOMPARE(IsCountryCode(code), isCode);
}

void PayeeChecksTest::countryKey_data() {
    QTest::addColumn<QChar>("typed");
    QTest::addColumn<QChar>("becomes");
    QTest::newRow("a") << QChar(u'a') << QChar(u'A');
    QTest::newRow("z") << QChar(u'z') << QChar(u'Z');
    QTest::newRow("i without a dot") << QChar(u'i') << QChar(u'I');
    QTest::newRow("upper case stays") << QChar(u'N') << QChar(u'N');
    QTest::newRow("e acute") << QChar(u'\u00E9') << QChar(u'\u00C9');
    QTest::newRow("sharp s has no single capital") << QChar(u'\u00DF') << QChar(u'\u00DF');
    QTest::newRow("digit") << QChar(u'5') << QChar(u'5');
    QTest::newRow("space") << QChar(u' ') << QChar(u' ');
    QTest::newRow("backspace") << QChar(8) << QChar(8);
    QTest::newRow("Ctrl+V") << QChar(22) << QChar(22);
}

void PayeeChecksTest::countryKey() {
    QFETCH(QChar, typed);
    QFETCH(QChar, becomes);
    QChar key = typed;
    UpperCaseCountryKey(key);
    QCOMPARE(key, becomes);
}

void PayeeChecksTest::dutchAddress_data() {
    QTest::addColumn<QString>("country");
    QTest::addColumn<bool>("dutch");
    QTest::newRow("NLD") << QStringLiteral("NLD") << true;
    QTest::newRow("none") << QString() << true;
    QTest::newRow("BEL") << QStringLiteral("BEL") << false;
    QTest::newRow("no code") << QStringLiteral("NEDERLAND") << false;
    QTest::newRow("NL") << QStringLiteral("NL") << false;
}

void PayeeChecksTest::dutchAddress() {
    QFETCH(QString, country);
    QFETCH(bool, dutch);
    QCOMPARE(IsDutchAddress(country), dutch);
}

void PayeeChecksTest::dutchPostalCode_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written"); // null: cannot be a Dutch postal code
    QTest::newRow("written form") << QStringLiteral("1234 AB") << QStringLiteral("1234 AB");
    QTest::newRow("lower case, no space") << QStringLiteral("1234ab") << QStringLiteral("1234 AB");
    QTest::newRow("lower case, space") << QStringLiteral("1234 ab") << QStringLiteral("1234 AB");
    QTest::newRow("upper case, no space") << QStringLiteral("1234AB") << QStringLiteral("1234 AB");
    QTest::newRow("mixed case") << QStringLiteral("3514kD") << QStringLiteral("3514 KD");
    QTest::newRow("spaces around") << QStringLiteral(" 9712BN ") << QStringLiteral("9712 BN");
    QTest::newRow("lowest number") << QStringLiteral("1000AA") << QStringLiteral("1000 AA");
    QTest::newRow("highest number") << QStringLiteral("9999 ZZ") << QStringLiteral("9999 ZZ");
    QTest::newRow("SB is given out") << QStringLiteral("1234sb") << QStringLiteral("1234 SB");
    QTest::newRow("leading zero") << QStringLiteral("0123 AB") << QString();
    QTest::newRow("three digits") << QStringLiteral("123 AB") << QString();
    QTest::newRow("five digits") << QStringLiteral("12345AB") << QString();
    QTest::newRow("one letter") << QStringLiteral("1234 A") << QString();
    QTest::newRow("three letters") << QStringLiteral("1234ABC") << QString();
    QTest::newRow("digits only") << QStringLiteral("1234") << QString();
    QTest::newRow("two spaces between") << QStringLiteral("1234  AB") << QString();
    QTest::newRow("dash between") << QStringLiteral("1234-AB") << QString();
    QTest::newRow("letters first") << QStringLiteral("AB 1234") << QString();
    QTest::newRow("SA is never given out") << QStringLiteral("1234 SA") << QString();
    QTest::newRow("SD is never given out") << QStringLiteral("1234sd") << QString();
    QTest::newRow("SS is never given out") << QStringLiteral("1234 ss") << QString();
    QTest::newRow("Belgian") << QStringLiteral("1000") << QString();
    QTest::newRow("British") << QStringLiteral("SW1A 1AA") << QString();
    QTest::newRow("accented letter") << QStringLiteral("1234 \u00C9B") << QString();
    QTest::newRow("Arabic-Indic digits") << QStringLiteral("\u0661\u0662\u0663\u0664 AB") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void PayeeChecksTest::dutchPostalCode() {
    QFETCH(QString, typed);
    QFETCH(QString, written);
    const std::optional<QString> result = NormaliseDutchPostalCode(typed);
    QCOMPARE(result.has_value(), !written.isNull());
    if (result) {
        QCOMPARE(*result, written);
    }
}

QTEST_APPLESS_MAIN(PayeeChecksTest)
#include "PayeeChecksTest.moc"
