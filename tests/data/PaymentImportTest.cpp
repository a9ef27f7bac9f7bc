// Transfers of a bank statement added as payment lines through the payments dataset, on real databases:
// what each line holds, the events that run for it, the totals after it, and the import taken back whole.
#include "data/PaymentImport.h"

#include "DataModuleFixture.h"
#include "fixtures/MessageBoxRecorder.h"
#include "fixtures/TestEnvironment.h"
#include "platform/sys/Exception.h"
#include "support/RegionalSettings.h"

#include <QSqlQuery>
#include <QtTest>

namespace {

BankTransfer transfer(const QDate& date, const QString& name, const QString& account, const char* amount) {
    BankTransfer t;
    t.Date = date;
    t.Name = name;
    t.Account = account;
    t.Amount = *Currency::FromDecimalText(QString::fromLatin1(amount));
    return t;
}

const QList<BankTransfer> kTransfers = {
    transfer(QDate(2009, 1, 1), QStringLiteral("E.C. Verhoeven"), QStringLiteral("NL91ABNA0417164300"),
             "612.50"),
    transfer(QDate(2009, 2, 1), QString(), QStringLiteral("NL91ABNA0417164300"), "612.49"),
    transfer(QDate(2009, 3, 1),
             QStringLiteral("Stichting Kinderopvang en Buitenschoolse Opvang De Vrolijke Vlinders Noord"),
             QStringLiteral("NL02RABO0300000001"), "0.01"),
};

QStringList storedLines(TestEnvironment& env, int id) {
    QSqlQuery query = env.Exec(
        QStringLiteral("SELECT CAT, OMSCHRIJVING, BEDRAG, AANGEVER FROM Pga_Alimentatie WHERE ID = %1")
            .arg(id));
    QStringList rows;
    while (query.next()) {
        rows << QStringLiteral("%1|%2|%3|%4")
                    .arg(query.value(0).toString(), query.value(1).toString(),
                         QString::number(query.value(2).toDouble(), 'f', 2), query.value(3).toString());
    }
    rows.sort();
    return rows;
}

QString storedTotals(TestEnvironment& env, int id) {
    QSqlQuery query = env.Exec(QStringLiteral("SELECT ALIMEN_CAT1, ALIMEN_CAT2, ALIMEN_CAT3, ALIMEN_CAT4, "
                                              "ALIMEN_CAT5, ALIMENTATIE FROM Tot_Pga WHERE ID = %1")
                                   .arg(id));
    if (!query.next()) {
        return QStringLiteral("no row");
    }
    QStringList values;
    for (int i = 0; i < 6; ++i) {
        values << (query.isNull(i) ? QStringLiteral("null")
                                   : QString::number(query.value(i).toDouble(), 'f', 2));
    }
    return values.join(QLatin1Char('|'));
}

// The descriptions of the lines the dataset holds, first to last.
QStringList datasetLines(TTable& lines) {
    QStringList descriptions;
    for (lines.First(); !lines.Eof(); lines.Next()) {
        descriptions << lines.FieldByName(QStringLiteral("OMSCHRIJVING")).AsString();
    }
    return descriptions;
}

} // namespace

class PaymentImportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ApplyRegionalSettings(); }
    void init() { TotalsCurrent = true; }

    void linesAndTotals_data();
    void linesAndTotals();
    void categoryOutsideOneToFive_data();
    void categoryOutsideOneToFive();
    void refusedLineTakesBackEveryLine();
    void linePendingBeforeIsPostedOnItsOwn();
};

void PaymentImportTest::linesAndTotals_data() {
    QTest::addColumn<int>("declarant");
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("totals"); // Tot_Pga of taxpayer 3: CAT1 .. CAT5, ALIMENTATIE

    QTest::newRow("the taxpayer, category 1") << 1 << 1 << "1225.00|null|null|null|null|1225.00";
    QTest::newRow("the partner, category 5") << 2 << 5 << "null|null|null|null|1225.00|1225.00";
}

// Each transfer becomes a line of the taxpayer in the category, described by its date and counter-party
// (the account where there is no name, cut to the field's 70 characters), with its exact amount, and
// stamped with the declarant code by the before-post event; the totals are recomputed from them.
void PaymentImportTest::linesAndTotals() {
    QFETCH(int, declarant);
    QFETCH(int, category);
    QFETCH(QString, totals);
    TestEnvironment env;
    TDataModule1 dm;
    RecordingView view;
    dm.SetView(&view);
    OpenForTaxpayer(dm, 3);
    CallContext.DeclarantCode = declarant;

    AppendPaymentLines(dm, kTransfers, category);

    const QString c = QString::number(category);
    const QString d = QString::number(declarant);
    QStringList expected{
        c + "|01-01-2009 E.C. Verhoeven|612.50|" + d,
        c + "|01-02-2009 NL91ABNA0417164300|612.49|" + d,
        c + "|01-03-2009 Stichting Kinderopvang en Buitenschoolse Opvang De Vrolijke|0.01|" + d,
    };
    expected.sort();
    QCOMPARE(storedLines(env, 3), expected);
    QCOMPARE(datasetLines(*dm.Tbl_Pga_Alimentatie),
             (QStringList{"01-01-2009 E.C. Verhoeven", "01-02-2009 NL91ABNA0417164300",
                          "01-03-2009 Stichting Kinderopvang en Buitenschoolse Opvang De Vrolijke"}));
    // The new-record event of every line put the grid on its first column.
    QCOMPARE(view.Calls.filter(QStringLiteral("column 0")),
             (QStringList{"column 0", "column 0", "column 0"}));
    QCOMPARE(storedTotals(env, 3), totals);
    QVERIFY(TotalsCurrent);
    QVERIFY2(env.MessageBoxes().Boxes().isEmpty(), qPrintable(env.MessageBoxes().Texts().join('|')));
}

void PaymentImportTest::categoryOutsideOneToFive_data() {
    QTest::addColumn<int>("category");
    QTest::newRow("0") << 0;
    QTest::newRow("6") << 6;
}

void PaymentImportTest::categoryOutsideOneToFive() {
    QFETCH(int, category);
    TestEnvironment env;
    TDataModule1 dm;
    OpenForTaxpayer(dm, 3);
    QVERIFY_THROWS_EXCEPTION(ERangeError, AppendPaymentLines(dm, kTransfers, category));
    QCOMPARE(storedLines(env, 3), QStringList());
}

// A line the database refuses shows the post-error box and takes back the lines posted before it: the
// dataset shows what is stored, and the failure goes on as the database's error.
void PaymentImportTest::refusedLineTakesBackEveryLine() {
    TestEnvironment env;
    env.RefuseWrites(QStringLiteral("refuse_third"), QStringLiteral("Pga_Alimentatie"),
                     {QStringLiteral("INSERT")}, QStringLiteral("derde geweigerd"),
                     QStringLiteral("NEW.OMSCHRIJVING LIKE '01-03-2009%'"));
    TDataModule1 dm;
    OpenForTaxpayer(dm, 1);
    const QStringList before = storedLines(env, 1);
    const QStringList shownBefore = datasetLines(*dm.Tbl_Pga_Alimentatie);

    QVERIFY_THROWS_EXCEPTION(EDatabaseError, AppendPaymentLines(dm, kTransfers, 1));

    // The post-error box, and no other.
    const QStringList texts = env.MessageBoxes().Texts();
    QVERIFY2(texts.value(0).startsWith(QStringLiteral("Fout bij opslaan (Alimentatie)/Pga \n")) &&
                 texts.value(0).contains(QStringLiteral("derde geweigerd")),
             qPrintable(texts.join('|')));
    QCOMPARE(texts.mid(1), QStringList());
    QCOMPARE(storedLines(env, 1), before);
    QCOMPARE(dm.Tbl_Pga_Alimentatie->State(), TDataSetState::Browse);
    QCOMPARE(datasetLines(*dm.Tbl_Pga_Alimentatie), shownBefore);
}

// The user's own line being added is finished before the import's lines and is not part of them: it stays
// stored when the import is taken back.
void PaymentImportTest::linePendingBeforeIsPostedOnItsOwn() {
    TestEnvironment env;
    env.RefuseWrites(QStringLiteral("refuse_third"), QStringLiteral("Pga_Alimentatie"),
                     {QStringLiteral("INSERT")}, QStringLiteral("derde geweigerd"),
                     QStringLiteral("NEW.OMSCHRIJVING LIKE '01-03-2009%'"));
    TDataModule1 dm;
    OpenForTaxpayer(dm, 3);
    TTable& lines = *dm.Tbl_Pga_Alimentatie;
    lines.Append();
    lines.FieldByName(QStringLiteral("CAT")).SetAsString(QStringLiteral("5"));
    lines.FieldByName(QStringLiteral("OMSCHRIJVING")).SetAsString(QStringLiteral("Kinderopvang"));
    lines.FieldByName(QStringLiteral("BEDRAG")).SetAsCurrency(Currency::FromWhole(250));

    QVERIFY_THROWS_EXCEPTION(EDatabaseError, AppendPaymentLines(dm, kTransfers, 1));

    QCOMPARE(storedLines(env, 3), QStringList{"5|Kinderopvang|250.00|1"});
    QCOMPARE(datasetLines(lines), QStringList{"Kinderopvang"});
}

QTEST_MAIN(PaymentImportTest)
#include "PaymentImportTest.moc"
