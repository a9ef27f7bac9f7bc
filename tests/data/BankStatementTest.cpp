// Statements exported by a bank as CSV, read into the transfers that left the account: both layouts,
// quoted fields with separators, quotes and line breaks, the two encodings, and the files that are refused
// whole with a Dutch message.
#include "data/BankStatement.h"

#include "support/RegionalSettings.h"

#include <QtTest>

namespace {

const QByteArray kAfBijHeader =
    "\"Datum\";\"Naam / Omschrijving\";\"Rekening\";\"Tegenrekening\";\"Code\";\"Af Bij\";\"Bedrag (EUR)\";"
    "\"Mutatiesoort\";\"Mededelingen\"\r\n";
const QByteArray kAfBijCommaHeader =
    "\"Datum\",\"Naam / Omschrijving\",\"Rekening\",\"Tegenrekening\",\"Code\","
    "\"Af Bij\",\"Bedrag (EUR)\",\"Mutatiesoort\",\"Mededelingen\"\n";
const QByteArray kSignedHeader =
    "\"IBAN/BBAN\",\"Munt\",\"BIC\",\"Volgnr\",\"Datum\",\"Rentedatum\",\"Bedrag\","
    "\"Saldo na trn\",\"Tegenrekening IBAN/BBAN\",\"Naam tegenpartij\","
    "\"Omschrijving-1\",\"Omschrijving-2\",\"Omschrijving-3\"\n";

// A line of the signed layout from our account, with the fields that matter here.
QByteArray signedLine(const QByteArray& date, const QByteArray& amount, const QByteArray& account,
                      const QByteArray& name, const QByteArray& description) {
    return QByteArray("\"NL11RABO0123456789\",\"EUR\",\"RABONL2U\",\"000000000000001\",\"") + date + "\",\"" +
           date + "\",\"" + amount + "\",\"+1000,00\",\"" + account + "\",\"" + name + "\",\"" + description +
           "\",\"\",\"\"\n";
}

// A transfer as one text: line, date, name, account, exact amount, description.
QString text(const BankTransfer& t) {
    return QStringLiteral("%1|%2|%3|%4|%5|%6")
        .arg(t.Line)
        .arg(t.Date.toString(Qt::ISODate), t.Name, t.Account, t.Amount.ToDecimalText(), t.Description);
}

QStringList texts(const QList<BankTransfer>& transfers) {
    QStringList lines;
    for (const BankTransfer& t : transfers) {
        lines << text(t);
    }
    return lines;
}

const QString kNothing = QStringLiteral(" Er is niets ingelezen.");

QString badLine(int line, const QString& why) {
    return QStringLiteral("Regel %1 van het bestand kan niet worden gelezen: %2.").arg(line).arg(why) +
           kNothing;
}

} // namespace

Q_DECLARE_METATYPE(BankLayout)

class BankStatementTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ApplyRegionalSettings(); }
    void outgoingTransfers_data();
    void outgoingTransfers();
    void refusedFiles_data();
    void refusedFiles();
    void yearOfMonthlyTransfersToOnePayee();
    void counterparties_data();
    void counterparties();
    void paymentLineDescription_data();
    void paymentLineDescription();
};

void BankStatementTest::outgoingTransfers_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<BankLayout>("layout");
    QTest::addColumn<QStringList>("outgoing");

    QTest::newRow("Af Bij, semicolons, money in left out")
        << kAfBijHeader +
               "\"20090115\";\"E.C. Verhoeven\";\"NL11INGB0001234567\";\"NL91ABNA0417164300\";\"OV\";\"Af\";"
               "\"600,00\";\"Overschrijving\";\"Alimentatie januari\"\r\n"
               "\"20090125\";\"Werkgever BV\";\"NL11INGB0001234567\";\"NL20INGB0007654321\";\"GT\";\"Bij\";"
               "\"3100,00\";\"Online bankieren\";\"Salaris\"\r\n"
               "\"20090131\";\"Albert Heijn 1234\";\"NL11INGB0001234567\";\"\";\"BA\";\"Af\";\"45,5\";"
               "\"Betaalautomaat\";\"Pasvolgnr 001\"\r\n"
        << BankLayout::AfBij
        << QStringList{"2|2009-01-15|E.C. Verhoeven|NL91ABNA0417164300|600.0000|Alimentatie januari",
                       "4|2009-01-31|Albert Heijn 1234||45.5000|Pasvolgnr 001"};

    QTest::newRow("Af Bij, commas, separators and quotes inside fields")
        << kAfBijCommaHeader +
               "\"20090201\",\"Verhoeven, E.C. \"\"Els\"\"\",\"NL11INGB0001234567\",\"NL91ABNA0417164300\","
               "\"OV\",\"Af\",\"1234,56\",\"Overschrijving\",\"Alimentatie; februari, \"\"netto\"\"\"\n"
        << BankLayout::AfBij
        << QStringList{"2|2009-02-01|Verhoeven, E.C. \"Els\"|NL91ABNA0417164300|1234.5600|Alimentatie; "
                       "februari, \"netto\""};

    QTest::newRow("Af Bij, unquoted fields, no last line break, lower-case direction")
        << QByteArray(
               "Datum;Naam / Omschrijving;Rekening;Tegenrekening;Code;Af Bij;Bedrag (EUR);Mutatiesoort;"
               "Mededelingen\n"
               "20090301;Jansen \"de Oude\";NL11INGB0001234567;NL02RABO0300000001;OV;af;0,01;"
               "Overschrijving;maart")
        << BankLayout::AfBij
        << QStringList{"2|2009-03-01|Jansen \"de Oude\"|NL02RABO0300000001|0.0100|maart"};

    QTest::newRow("a line break inside quotes: the description is one line, the next line counts on")
        << kAfBijHeader +
               "\"20090401\";\"E.C.  Verhoeven\";\"NL11\";\"NL91ABNA0417164300\";\"OV\";\"Af\";\"600,00\";"
               "\"Overschrijving\";\"Alimentatie\r\napril\"\r\n"
               "\"20090402\";\"Kinderopvang\";\"NL11\";\"NL55\";\"IC\";\"Af\";\"80,00\";\"Incasso\";\"\"\r\n"
        << BankLayout::AfBij
        << QStringList{"2|2009-04-01|E.C. Verhoeven|NL91ABNA0417164300|600.0000|Alimentatie april",
                       "4|2009-04-02|Kinderopvang|NL55|80.0000|"};

    QTest::newRow("Af Bij, a newer export with more columns in another order")
        << QByteArray(
               "\"Datum\";\"Naam / Omschrijving\";\"Rekening\";\"Tegenrekening\";\"Code\";\"Af Bij\";"
               "\"Bedrag (EUR)\";\"Mutatiesoort\";\"Mededelingen\";\"Saldo na mutatie\";\"Tag\"\n"
               "\"20090501\";\"E.C. Verhoeven\";\"NL11\";\"NL91\";\"OV\";\"Af\";\"600,00\";\"\";\"mei\";"
               "\"100,00\";\"\"\n")
        << BankLayout::AfBij << QStringList{"2|2009-05-01|E.C. Verhoeven|NL91|600.0000|mei"};

    QTest::newRow("signed amounts, the three description columns joined")
        << kSignedHeader +
               signedLine("2009-06-01", "-600,00", "NL91ABNA0417164300", "E.C. Verhoeven", "juni") +
               signedLine("2009-06-02", "+25,00", "NL20INGB0007654321", "Terugbetaling", "") +
               "\"NL11RABO0123456789\",\"EUR\",\"RABONL2U\",\"000000000000003\",\"2009-06-03\",\"2009-06-"
               "03\","
               "\"-12,3\",\"+988,00\",\"\",\"Parkeren, centrum\",\"Betaalautomaat\",\" 12:01 \",\"pas 7\"\n"
        << BankLayout::SignedAmount
        << QStringList{"2|2009-06-01|E.C. Verhoeven|NL91ABNA0417164300|600.0000|juni",
                       "4|2009-06-03|Parkeren, centrum||12.3000|Betaalautomaat 12:01 pas 7"};

    QTest::newRow("only a header") << kSignedHeader << BankLayout::SignedAmount << QStringList{};

    QTest::newRow("UTF-8 accents, with a byte-order mark")
        << QByteArray("\xEF\xBB\xBF") + kAfBijHeader +
               "\"20090701\";\"Ren\xC3\xA9"
               "e Dubo\xC3\xAF"
               "s\";\"NL11\";\"NL91\";\"OV\";\"Af\";\"600,00\";\"\";"
               "\"\xE2\x82\xAC 600 juli\"\r\n"
        << BankLayout::AfBij
        << QStringList{QStringLiteral("2|2009-07-01|Ren\u00E9e Dubo\u00EFs|NL91|600.0000|\u20AC 600 juli")};

    QTest::newRow("Windows-1252 accents and euro sign")
        << kAfBijHeader + "\"20090801\";\"Ren\xE9"
                          "e Dubo\xEFs\";\"NL11\";\"NL91\";\"OV\";\"Af\";\"600,00\";\"\";"
                          "\"\x80 600 \x93"
                          "augustus\x94\"\r\n"
        << BankLayout::AfBij
        << QStringList{QStringLiteral(
               "2|2009-08-01|Ren\u00E9e Dubo\u00EFs|NL91|600.0000|\u20AC 600 \u201Caugustus\u201D")};
}

void BankStatementTest::outgoingTransfers() {
    QFETCH(QByteArray, file);
    QFETCH(BankLayout, layout);
    QFETCH(QStringList, outgoing);
    const BankStatement statement = ReadBankStatement(file);
    QCOMPARE(statement.Layout, layout);
    QCOMPARE(texts(statement.Outgoing), outgoing);
}

void BankStatementTest::refusedFiles_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");

    const QString empty = QStringLiteral("Het bestand is leeg.") + kNothing;
    const QString unknown =
        QStringLiteral(
            "De indeling van het bestand is onbekend: de eerste regel noemt niet de kolommen van een "
            "CSV-bestand van de bank (met \"Af Bij\" en \"Bedrag (EUR)\", of met \"IBAN/BBAN\" en "
            "\"Naam tegenpartij\").") +
        kNothing;
    const QString encoding =
        QStringLiteral(
            "Het bestand is niet in UTF-8 of Windows-1252 opgeslagen en kan niet worden gelezen.") +
        kNothing;
    const QByteArray goodAfBij = "\"20090115\";\"E.C. Verhoeven\";\"NL11\";\"NL91\";\"OV\";\"Af\";\"600,00\";"
                                 "\"\";\"januari\"\r\n";

    QTest::newRow("no bytes") << QByteArray() << empty;
    QTest::newRow("only line breaks and spaces") << QByteArray("\r\n  \n\n") << empty;

    QTest::newRow("another layout") << QByteArray(":20:STARTUMS\r\n:25:NL11INGB0001234567\r\n") << unknown;
    QTest::newRow("a column missing")
        << QByteArray("\"Datum\";\"Naam / Omschrijving\";\"Rekening\";\"Tegenrekening\";\"Code\";\"Af Bij\";"
                      "\"Bedrag (EUR)\";\"Mededelingen\"\n") +
               goodAfBij
        << unknown;
    QTest::newRow("signed layout with semicolons")
        << QByteArray(kSignedHeader).replace("\",\"", "\";\"") +
               QByteArray(signedLine("2009-06-01", "-600,00", "NL91", "E.C. Verhoeven", "juni"))
                   .replace("\",\"", "\";\"")
        << unknown;

    QTest::newRow("a column too few")
        << kAfBijHeader + goodAfBij +
               "\"20090215\";\"E.C. Verhoeven\";\"NL11\";\"NL91\";\"OV\";\"Af\";\"600,00\";"
               "\"februari\"\r\n"
        << badLine(3, QStringLiteral("er staan 8 kolommen in, de eerste regel noemt er 9"));
    QTest::newRow("an unquoted separator in a name")
        << kAfBijCommaHeader + "20090215,Verhoeven, E.C.,NL11,NL91,OV,Af,\"600,00\",,februari\n"
        << badLine(2, QStringLiteral("er staan 10 kolommen in, de eerste regel noemt er 9"));
    QTest::newRow("a day that does not exist")
        << kAfBijHeader + goodAfBij + goodAfBij + QByteArray(goodAfBij).replace("20090115", "20090230")
        << badLine(4,
                   QStringLiteral("de datum \"20090230\" bestaat niet of is niet geschreven als jjjjmmdd"));
    QTest::newRow("a date in the other layout's form")
        << kAfBijHeader + QByteArray(goodAfBij).replace("20090115", "2009-01-15")
        << badLine(2,
                   QStringLiteral("de datum \"2009-01-15\" bestaat niet of is niet geschreven als jjjjmmdd"));
    QTest::newRow("signed layout, a date without dashes")
        << kSignedHeader + signedLine("20090601", "-600,00", "NL91", "E.C. Verhoeven", "juni")
        << badLine(2,
                   QStringLiteral("de datum \"20090601\" bestaat niet of is niet geschreven als jjjj-mm-dd"));
    QTest::newRow("a decimal point")
        << kAfBijHeader + QByteArray(goodAfBij).replace("600,00", "600.00")
        << badLine(2, QStringLiteral("het bedrag \"600.00\" is geen bedrag in euro met een decimale komma"));
    QTest::newRow("a thousands separator")
        << kAfBijHeader + QByteArray(goodAfBij).replace("600,00", "1.600,00")
        << badLine(2,
                   QStringLiteral("het bedrag \"1.600,00\" is geen bedrag in euro met een decimale komma"));
    QTest::newRow("a sign where the direction column says it")
        << kAfBijHeader + QByteArray(goodAfBij).replace("600,00", "-600,00")
        << badLine(2, QStringLiteral("het bedrag \"-600,00\" is geen bedrag in euro met een decimale komma"));
    QTest::newRow("three decimals")
        << kSignedHeader + signedLine("2009-06-01", "-600,001", "NL91", "E.C. Verhoeven", "juni")
        << badLine(2,
                   QStringLiteral("het bedrag \"-600,001\" is geen bedrag in euro met een decimale komma"));
    QTest::newRow("no amount")
        << kSignedHeader + signedLine("2009-06-01", "", "NL91", "E.C. Verhoeven", "juni")
        << badLine(2, QStringLiteral("het bedrag \"\" is geen bedrag in euro met een decimale komma"));
    QTest::newRow("a direction that is neither")
        << kAfBijHeader + QByteArray(goodAfBij).replace("\"Af\"", "\"Terug\"")
        << badLine(2,
                   QStringLiteral("in de kolom \"Af Bij\" staat \"Terug\" in plaats van \"Af\" of \"Bij\""));
    QTest::newRow("another currency")
        << kSignedHeader + QByteArray(signedLine("2009-06-01", "-600,00", "NL91", "E.C. Verhoeven", "juni"))
                               .replace("\"EUR\"", "\"USD\"")
        << badLine(2, QStringLiteral("het bedrag is niet in euro (munt \"USD\")"));
    QTest::newRow("a quote not closed")
        << kAfBijHeader + goodAfBij + "\"20090215\";\"E.C. Verhoeven;NL11\r\n"
        << badLine(3, QStringLiteral("een aanhalingsteken wordt niet gesloten"));
    QTest::newRow("text after the closing quote")
        << kAfBijHeader + QByteArray(goodAfBij).replace("\"E.C. Verhoeven\"", "\"E.C.\" Verhoeven")
        << badLine(2, QStringLiteral("na een tekst tussen aanhalingstekens volgt nog een teken voor het "
                                     "scheidingsteken"));
    QTest::newRow("a bad line after a line break inside quotes")
        << kAfBijHeader + QByteArray(goodAfBij).replace("januari", "januari\r\nen februari") +
               QByteArray(goodAfBij).replace("600,00", "zes")
        << badLine(4, QStringLiteral("het bedrag \"zes\" is geen bedrag in euro met een decimale komma"));

    QByteArray utf16(reinterpret_cast<const char*>(QStringLiteral("Datum;Bedrag\r\n").utf16()), 28);
    QTest::newRow("UTF-16 with a byte-order mark") << QByteArray("\xFF\xFE") + utf16 << encoding;
    QTest::newRow("UTF-16 without one")
        << QByteArray(reinterpret_cast<const char*>(QString::fromLatin1(kAfBijHeader).utf16()),
                      kAfBijHeader.size() * 2)
        << encoding;
    QTest::newRow("a byte Windows-1252 does not have")
        << kAfBijHeader + QByteArray(goodAfBij).replace("Verhoeven", "Verhoeven\x81") << encoding;
    QTest::newRow("UTF-8 by its byte-order mark, then none")
        << QByteArray("\xEF\xBB\xBF") + kAfBijHeader +
               QByteArray(goodAfBij).replace("Verhoeven", "Verhoev\xE9n")
        << encoding;
}

void BankStatementTest::refusedFiles() {
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    try {
        const BankStatement statement = ReadBankStatement(file);
        QFAIL(qPrintable(QStringLiteral("read, with the outgoing transfers: ") +
                         texts(statement.Outgoing).join(QLatin1Char(' '))));
    } catch (const EBankStatementError& error) {
        QCOMPARE(error.Message(), message);
    }
}

// A year's statement: the alimony on the first of every month among groceries, rent and the salary coming
// in. The payee's group holds the twelve transfers and nothing else.
void BankStatementTest::yearOfMonthlyTransfersToOnePayee() {
    QByteArray file = kSignedHeader;
    QStringList payee;
    int line = 2;
    for (int month = 1; month <= 12; ++month) {
        const QByteArray date = QDate(2009, month, 1).toString(Qt::ISODate).toLatin1();
        const QByteArray day25 = QDate(2009, month, 25).toString(Qt::ISODate).toLatin1();
        file += signedLine(date, "-850,00", "NL50 WONI 0000 1111 22", "Woonstichting Thuis", "Huur");
        file += signedLine(date, "-612,50", "NL91ABNA0417164300", "E.C. Verhoeven",
                           QByteArray("Alimentatie ") + QByteArray::number(month));
        payee << QStringLiteral("%1|2009-%2-01|E.C. Verhoeven|NL91ABNA0417164300|612.5000|Alimentatie %3")
                     .arg(line + 1)
                     .arg(month, 2, 10, QLatin1Char('0'))
                     .arg(month);
        file += signedLine(day25, "+3100,00", "NL20INGB0007654321", "Werkgever BV", "Salaris");
        file += signedLine(day25, "-87,35", "", "Albert Heijn 1234", "Boodschappen");
        line += 4;
    }

    const QList<BankCounterparty> groups = GroupByCounterparty(ReadBankStatement(file).Outgoing);

    QStringList names;
    for (const BankCounterparty& group : groups) {
        names << group.Name + QLatin1Char('|') + group.Account;
    }
    QCOMPARE(names, (QStringList{"Albert Heijn 1234|", "E.C. Verhoeven|NL91ABNA0417164300",
                                 "Woonstichting Thuis|NL50 WONI 0000 1111 22"}));
    QCOMPARE(texts(groups.at(1).Transfers), payee);
}

void BankStatementTest::counterparties_data() {
    QTest::addColumn<QByteArray>("lines");   // of the signed layout, after the header
    QTest::addColumn<QStringList>("groups"); // name|account: the lines of the group's transfers

    QTest::newRow("an account written with spaces and in lower case is the same account")
        << signedLine("2009-03-01", "-600,00", "NL91ABNA0417164300", "E.C. Verhoeven", "") +
               signedLine("2009-02-01", "-600,00", "nl91 abna 0417 1643 00", "E.C. VERHOEVEN", "") +
               signedLine("2009-01-01", "-600,00", "NL91ABNA0417164300", "E.C. Verhoeven", "")
        << QStringList{"E.C. Verhoeven|NL91ABNA0417164300: 4 3 2"};
    QTest::newRow("one name, two accounts: two counter-parties")
        << signedLine("2009-01-01", "-600,00", "NL91ABNA0417164300", "E.C. Verhoeven", "") +
               signedLine("2009-01-02", "-600,00", "NL02RABO0300000001", "E.C. Verhoeven", "")
        << QStringList{"E.C. Verhoeven|NL02RABO0300000001: 3", "E.C. Verhoeven|NL91ABNA0417164300: 2"};
    QTest::newRow("one account, two names: two counter-parties, by name")
        << signedLine("2009-01-01", "-600,00", "NL91ABNA0417164300", "Verhoeven", "") +
               signedLine("2009-01-02", "-600,00", "NL91ABNA0417164300", "E.C. Verhoeven", "")
        << QStringList{"E.C. Verhoeven|NL91ABNA0417164300: 3", "Verhoeven|NL91ABNA0417164300: 2"};
    QTest::newRow("one day twice: in the order of the file")
        << signedLine("2009-01-05", "-1,00", "NL91", "Verhoeven", "") +
               signedLine("2009-01-05", "-2,00", "NL91", "Verhoeven", "") +
               signedLine("2009-01-04", "-3,00", "NL91", "Verhoeven", "")
        << QStringList{"Verhoeven|NL91: 4 2 3"};
}

void BankStatementTest::counterparties() {
    QFETCH(QByteArray, lines);
    QFETCH(QStringList, groups);
    QStringList seen;
    for (const BankCounterparty& group :
         GroupByCounterparty(ReadBankStatement(kSignedHeader + lines).Outgoing)) {
        QStringList transfers;
        for (const BankTransfer& t : group.Transfers) {
            transfers << QString::number(t.Line);
        }
        seen << group.Name + QLatin1Char('|') + group.Account + QStringLiteral(": ") +
                    transfers.join(QLatin1Char(' '));
    }
    QCOMPARE(seen, groups);
}

void BankStatementTest::paymentLineDescription_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("account");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("description");

    QTest::newRow("date and name") << "E.C. Verhoeven"
                                   << "NL91ABNA0417164300" << 70 << "15-01-2009 E.C. Verhoeven";
    QTest::newRow("no name: the account") << ""
                                          << "NL91ABNA0417164300" << 70 << "15-01-2009 NL91ABNA0417164300";
    QTest::newRow("neither") << ""
                             << "" << 70 << "15-01-2009";
    QTest::newRow("cut to the size") << "Stichting Kinderopvang De Vrolijke Vlinders Noord"
                                     << "" << 30 << "15-01-2009 Stichting Kinderopv";
    QTest::newRow("exactly the size") << "Verhoeven"
                                      << "" << 20 << "15-01-2009 Verhoeven";
    QTest::newRow("never half a character")
        << QStringLiteral("Verhoeve\U0001F600") << "" << 20 << "15-01-2009 Verhoeve";
}

void BankStatementTest::paymentLineDescription() {
    QFETCH(QString, name);
    QFETCH(QString, account);
    QFETCH(int, size);
    QFETCH(QString, description);
    BankTransfer transfer;
    transfer.Date = QDate(2009, 1, 15);
    transfer.Name = name;
    transfer.Account = account;
    QCOMPARE(PaymentLineDescription(transfer, size), description);
}

QTEST_GUILESS_MAIN(BankStatementTest)
#include "BankStatementTest.moc"
