// Category totals of Tot_Pga and the split of the grand total over B_Totalen and P_Totalen, on real
// database files.
#include "DataModuleFixture.h"
#include "fixtures/MessageBoxRecorder.h"
#include "fixtures/TestEnvironment.h"
#include "platform/db/Query.h"
#include "platform/sys/Exception.h"
#include "support/RegionalSettings.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {

double amount(TestEnvironment& env, const char* table, const char* field, int id) {
    return env
        .ReadValue(
            QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(QLatin1String(field), QLatin1String(table)),
            {id})
        .toDouble();
}

bool isNull(TestEnvironment& env, const char* table, const char* field, int id) {
    return env.ReadValue(QStringLiteral("SELECT %1 IS NULL FROM %2 WHERE ID = ?")
                             .arg(QLatin1String(field), QLatin1String(table)),
                         {id})
               .toInt() == 1;
}

// Reads the taxpayer's stored category totals through the test's own connection at every step of the
// progress bar, as another user would see them while the statements run.
class ReadingView final : public DataModuleView {
public:
    explicit ReadingView(TestEnvironment& env) : m_env(env) {}
    void SelectFirstGridColumn() override {}
    void SetStatusPanel0(StatusBar, const QString&) override {}
    void SetProgressMaximum(int) override {}
    void SetProgressPosition(int) override {}
    void StepProgress() override { Seen << StoredTotals(m_env); }

    // CAT1..CAT5 and ALIMENTATIE of taxpayer 1, as text.
    static QString StoredTotals(TestEnvironment& env) {
        return env
            .ReadValue(
                QStringLiteral("SELECT %1 || ' ' || %2 || ' ' || %3 || ' ' || %4 || ' ' || %5 || ' ' || %6 "
                               "FROM Tot_Pga WHERE ID = 1")
                    .arg(text("ALIMEN_CAT1"), text("ALIMEN_CAT2"), text("ALIMEN_CAT3"), text("ALIMEN_CAT4"),
                         text("ALIMEN_CAT5"), text("ALIMENTATIE")))
            .toString();
    }
    QStringList Seen;

private:
    static QString text(const char* column) {
        return QStringLiteral("COALESCE(CAST(%1 AS TEXT), 'NULL')").arg(QLatin1String(column));
    }
    TestEnvironment& m_env;
};

} // namespace

class TotalsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // The flag starts true when the module is loaded.
        QVERIFY(TotalsCurrent);
        ApplyRegionalSettings();
    }

    void split_data();
    void split();
    void statementTexts();
    void statementsChangeOnlyTheTaxpayersRow();
    void currentTotalsRunNoStatement();
    void editedLineRecomputesAndStepsTheProgressBar();
    void failureAtTheThirdStatement();
    void othersSeeTheSixTotalsChangeTogether();
    void refusedPartnerPartKeepsTheOldSplit();
    void finalTotalsAreInTheDatabaseFileItself();
};

void TotalsTest::split_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<qint64>("taxpayer");
    QTest::addColumn<qint64>("partner");

    // Taxpayer 1 of the demo: a general row and Tot_Pga, B_Totalen and P_Totalen rows.
    const auto totalAndShare = [](const char* total, const char* share) {
        return QStringList{
            QStringLiteral("UPDATE Tot_Pga SET ALIMEN_CAT1 = %1, ALIMEN_CAT2 = NULL, ALIMEN_CAT3 = NULL, "
                           "ALIMEN_CAT4 = NULL, ALIMEN_CAT5 = NULL WHERE ID = 1")
                .arg(QLatin1String(total)),
            QStringLiteral("UPDATE Pga_AlimentatieAlg SET AANDEELPARTNER = %1 WHERE ID = 1")
                .arg(QLatin1String(share))};
    };
    QTest::newRow("demo: 14290,75 at 25 %") << 1 << QStringList() << qint64(10719) << qint64(3573);
    QTest::newRow("1001 at 50 %: both rounded up")
        << 1 << totalAndShare("1001", "50") << qint64(501) << qint64(501);
    QTest::newRow("1000 at 0 %") << 1 << totalAndShare("1000", "0") << qint64(1000) << qint64(0);
    QTest::newRow("1000 at 100 %") << 1 << totalAndShare("1000", "100") << qint64(0) << qint64(1000);
    QTest::newRow("999 at 33 %") << 1 << totalAndShare("999", "33") << qint64(670) << qint64(330);
    QTest::newRow("1000 at 33,5 %: exact, not pushed up")
        << 1 << totalAndShare("1000", "33.5") << qint64(665) << qint64(335);
    QTest::newRow("-1001 at 50 %: away from zero")
        << 1 << totalAndShare("-1001", "50") << qint64(-501) << qint64(-501);
    QTest::newRow("stored share of 150 %")
        << 1 << totalAndShare("1000", "150") << qint64(-500) << qint64(1500);
    QTest::newRow("null share reads 0") << 1 << totalAndShare("1000", "NULL") << qint64(1000) << qint64(0);
    QTest::newRow("no general row") << 1
                                    << (totalAndShare("1000", "50")
                                        << QStringLiteral("DELETE FROM Pga_AlimentatieAlg WHERE ID = 1"))
                                    << qint64(1000) << qint64(0);
    // Stored totals that are no row at all cannot be current: the row is made and the lines summed into it.
    QTest::newRow("no Tot_Pga row") << 1 << QStringList{QStringLiteral("DELETE FROM Tot_Pga WHERE ID = 1")}
                                    << qint64(10719) << qint64(3573);
    // Taxpayer 3 has only its totals row: the final-totals rows are created with its ID.
    QTest::newRow("missing final-totals rows")
        << 3
        << QStringList{QStringLiteral("UPDATE Tot_Pga SET ALIMEN_CAT2 = 600, ALIMEN_CAT4 = 400 WHERE ID = 3"),
                       QStringLiteral("INSERT INTO Pga_AlimentatieAlg (ID, AANDEELPARTNER) VALUES (3, 25)")}
        << qint64(750) << qint64(250);
}

void TotalsTest::split() {
    QFETCH(int, id);
    QFETCH(QStringList, setup);
    QFETCH(qint64, taxpayer);
    QFETCH(qint64, partner);

    TestEnvironment env;
    for (const QString& sql : setup) {
        env.Exec(sql);
    }
    const double otherBefore = amount(env, "B_Totalen", "PGA_ALIMENTATIE", 2);
    {
        TDataModule1 dm;
        OpenForTaxpayer(dm, id);
        dm.WriteFinalTotals();
    }
    QCOMPARE(env.ReadValue(QStringLiteral("SELECT COUNT(*) FROM Tot_Pga WHERE ID = ?"), {id}).toInt(), 1);
    QCOMPARE(env.ReadValue(QStringLiteral("SELECT COUNT(*) FROM B_Totalen WHERE ID = ?"), {id}).toInt(), 1);
    QCOMPARE(env.ReadValue(QStringLiteral("SELECT COUNT(*) FROM P_Totalen WHERE ID = ?"), {id}).toInt(), 1);
    QCOMPARE(amount(env, "B_Totalen", "PGA_ALIMENTATIE", id), double(taxpayer));
    QCOMPARE(amount(env, "P_Totalen", "PGA_ALIMENTATIE", id), double(partner));
    QCOMPARE(amount(env, "B_Totalen", "PGA_ALIMENTATIE", 2), otherBefore);
}

void TotalsTest::statementTexts() {
    const QStringList expected{
        QStringLiteral(
            "UPDATE \"Tot_Pga.db\" SET Alimen_Cat1 = (SELECT SUM (BEDRAG) FROM \"Pga_Alimentatie.db\"\n"
            "WHERE CAT = \"1\" AND ID = :IDD) WHERE ID = :IDD"),
        QStringLiteral(
            "UPDATE \"Tot_Pga.db\" SET Alimen_Cat2 = (SELECT SUM (BEDRAG) FROM \"Pga_Alimentatie.db\"\n"
            "WHERE CAT = \"2\" AND ID = :IDD) WHERE ID = :IDD"),
        QStringLiteral(
            "UPDATE \"Tot_Pga.db\" SET Alimen_Cat3 = (SELECT SUM (BEDRAG) FROM \"Pga_Alimentatie.db\"\n"
            "WHERE CAT = \"3\" AND ID = :IDD) WHERE ID = :IDD"),
        QStringLiteral(
            "UPDATE \"Tot_Pga.db\" SET Alimen_Cat4 = (SELECT SUM (BEDRAG) FROM \"Pga_Alimentatie.db\"\n"
            "WHERE CAT = \"4\" AND ID = :IDD) WHERE ID = :IDD"),
        QStringLiteral(
            "UPDATE \"Tot_Pga.db\" SET Alimen_Cat5 = (SELECT SUM (BEDRAG) FROM \"Pga_Alimentatie.db\"\n"
            "WHERE CAT = \"5\" AND ID = :IDD) WHERE ID = :IDD"),
        QStringLiteral(
            "UPDATE \"Tot_Pga.db\" SET Alimentatie = (SELECT SUM (BEDRAG) FROM \"Pga_Alimentatie.db\"\n"
            "WHERE CAT <> \"0\" AND ID = :IDD) WHERE ID = :IDD"),
    };
    QCOMPARE(TDataModule1::CategoryTotalStatements(), expected);

    // What the query last executed is the sixth, as two lines.
    TestEnvironment env;
    TDataModule1 dm;
    OpenForTaxpayer(dm, 1);
    TotalsCurrent = false;
    dm.ComputeCategoryTotals();
    QCOMPARE(dm.Qry_Totalen->SQL().size(), 2);
    QCOMPARE(dm.Qry_Totalen->Text(), expected.last());
}

void TotalsTest::statementsChangeOnlyTheTaxpayersRow() {
    TestEnvironment env;
    // Another taxpayer's row with values no statement would produce.
    env.Exec(QStringLiteral("UPDATE Tot_Pga SET ALIMEN_CAT1 = 1, ALIMENTATIE = 2 WHERE ID = 2"));
    // A second category-3 line, and a line without category that counts nowhere.
    env.Exec(QStringLiteral("INSERT INTO Pga_Alimentatie (ID, CAT, OMSCHRIJVING, BEDRAG, AANGEVER) "
                            "VALUES (1, '3', 'Nog een', 100, '1'), (1, NULL, 'Zonder categorie', 999, '1')"));
    env.Exec(QStringLiteral("UPDATE Tot_Pga SET ALIMEN_CAT4 = 77 WHERE ID = 1"));

    TDataModule1 dm;
    OpenForTaxpayer(dm, 1);
    TotalsCurrent = false;
    dm.ComputeCategoryTotals();
    QVERIFY(TotalsCurrent);

    QCOMPARE(amount(env, "Tot_Pga", "ALIMEN_CAT1", 1), 7200.0);
    QCOMPARE(amount(env, "Tot_Pga", "ALIMEN_CAT2", 1), 5000.0);
    QCOMPARE(amount(env, "Tot_Pga", "ALIMEN_CAT3", 1), 1350.5);
    QVERIFY(isNull(env, "Tot_Pga", "ALIMEN_CAT4", 1)); // no lines: null, not 0
    QCOMPARE(amount(env, "Tot_Pga", "ALIMEN_CAT5", 1), 840.25);
    QCOMPARE(amount(env, "Tot_Pga", "ALIMENTATIE", 1), 14390.75);
    QCOMPARE(amount(env, "Tot_Pga", "ALIMEN_CAT1", 2), 1.0);
    QCOMPARE(amount(env, "Tot_Pga", "ALIMENTATIE", 2), 2.0);

    // The refreshed totals read the null as 0 and add up to CALC_TOTAAL.
    QVERIFY(dm.Tbl_Totalen->FieldByName(QStringLiteral("ALIMEN_CAT4")).IsNull());
    QCOMPARE(dm.Tbl_Totalen->FieldByName(QStringLiteral("ALIMEN_CAT4")).AsCurrency(), Currency());
    QCOMPARE(dm.Tbl_Totalen->FieldByName(QStringLiteral("CALC_TOTAAL")).AsCurrency(),
             Currency::FromScaled(143907500));
    QCOMPARE(dm.Tbl_Totalen->FieldByName(QStringLiteral("CALC_TOTAAL")).DisplayText(),
             QStringLiteral("14.391"));
}

void TotalsTest::currentTotalsRunNoStatement() {
    TestEnvironment env;
    RecordingView view;
    TDataModule1 dm;
    dm.SetView(&view);
    OpenForTaxpayer(dm, 1);
    // Lines changed behind the module's back do not clear the flag.
    env.Exec(QStringLiteral("UPDATE Pga_Alimentatie SET BEDRAG = 1 WHERE ID = 1"));
    TotalsCurrent = true;
    view.Calls.clear();
    dm.ComputeCategoryTotals();
    QCOMPARE(amount(env, "Tot_Pga", "ALIMENTATIE", 1), 14290.75);
    QCOMPARE(view.Calls, QStringList());
}

void TotalsTest::editedLineRecomputesAndStepsTheProgressBar() {
    TestEnvironment env;
    RecordingView view;
    TDataModule1 dm;
    dm.SetView(&view);
    OpenForTaxpayer(dm, 1);
    TotalsCurrent = true;

    dm.Tbl_Pga_Alimentatie->First();
    QCOMPARE(dm.Tbl_Pga_Alimentatie->FieldByName(QStringLiteral("CAT")).AsString(), QStringLiteral("1"));
    dm.Tbl_Pga_Alimentatie->Edit();
    dm.Tbl_Pga_Alimentatie->FieldByName(QStringLiteral("BEDRAG")).SetAsCurrency(Currency::FromWhole(4600));
    dm.Tbl_Pga_Alimentatie->Post();
    QVERIFY(!TotalsCurrent);

    view.Calls.clear();
    dm.ComputeCategoryTotals();
    QStringList expected{QStringLiteral("max 6"), QStringLiteral("position 0")};
    for (int i = 0; i < 6; ++i) {
        expected << QStringLiteral("step");
    }
    expected << QStringLiteral("position 0");
    QCOMPARE(view.Calls, expected);
    QVERIFY(TotalsCurrent);
    QCOMPARE(amount(env, "Tot_Pga", "ALIMEN_CAT1", 1), 8200.0);
    QCOMPARE(dm.Tbl_Totalen->FieldByName(QStringLiteral("CALC_TOTAAL")).AsCurrency(),
             Currency::FromScaled(152907500));
}

void TotalsTest::failureAtTheThirdStatement() {
    TestEnvironment env;
    env.Exec(QStringLiteral("UPDATE Pga_Alimentatie SET BEDRAG = BEDRAG + 1 WHERE ID = 1"));
    env.RefuseWrites(QStringLiteral("refuse_cat3"), QStringLiteral("Tot_Pga"),
                     {QStringLiteral("UPDATE OF ALIMEN_CAT3")}, QStringLiteral("categorie 3 geweigerd"));
    RecordingView view;
    TDataModule1 dm;
    dm.SetView(&view);
    OpenForTaxpayer(dm, 1);
    TotalsCurrent = false;
    view.Calls.clear();
    // The box comes once the first two totals are committed: another user sees them while it is up.
    QString storedWhileTheBoxShows;
    env.MessageBoxes().OnShow = [&](const RecordedBox&) {
        storedWhileTheBoxShows = ReadingView::StoredTotals(env);
    };

    dm.ComputeCategoryTotals();

    env.MessageBoxes().OnShow = nullptr;
    QCOMPARE(storedWhileTheBoxShows, ReadingView::StoredTotals(env));
    QCOMPARE(amount(env, "Tot_Pga", "ALIMEN_CAT1", 1), 7202.0); // two lines, each one more
    QCOMPARE(amount(env, "Tot_Pga", "ALIMEN_CAT2", 1), 5001.0);
    QCOMPARE(amount(env, "Tot_Pga", "ALIMEN_CAT3", 1), 1250.5); // as it was
    QCOMPARE(amount(env, "Tot_Pga", "ALIMEN_CAT5", 1), 840.25);
    QCOMPARE(amount(env, "Tot_Pga", "ALIMENTATIE", 1), 14290.75);
    QCOMPARE(env.MessageBoxes().Boxes().size(), 1);
    const RecordedBox box = env.MessageBoxes().Boxes().first();
    QCOMPARE(box.Kind, TMsgKind::Error);
    QVERIFY2(box.Text.startsWith(QStringLiteral("Fout in berekening Alimentatie\n")), qPrintable(box.Text));
    QVERIFY2(box.Text.contains(QStringLiteral("categorie 3 geweigerd")), qPrintable(box.Text));
    QCOMPARE(view.Calls,
             (QStringList{QStringLiteral("max 6"), QStringLiteral("position 0"), QStringLiteral("step"),
                          QStringLiteral("step"), QStringLiteral("position 0")}));
    QVERIFY(TotalsCurrent);
    // The refreshed totals show what is stored now.
    QCOMPARE(dm.Tbl_Totalen->FieldByName(QStringLiteral("ALIMEN_CAT1")).AsCurrency(),
             Currency::FromWhole(7202));

    // The next call does not retry, even once the statement could succeed.
    env.DropRefusal(QStringLiteral("refuse_cat3"), QStringLiteral("Tot_Pga"));
    dm.ComputeCategoryTotals();
    QCOMPARE(amount(env, "Tot_Pga", "ALIMEN_CAT3", 1), 1250.5);
    QCOMPARE(env.MessageBoxes().Boxes().size(), 1);
}

// The six statements are one transaction: until the last is done, another connection reads the totals as
// they were; afterwards all six at once, and the totals shown are the stored ones.
void TotalsTest::othersSeeTheSixTotalsChangeTogether() {
    TestEnvironment env;
    TDataModule1 dm;
    ReadingView view(env);
    dm.SetView(&view);
    OpenForTaxpayer(dm, 1);
    const QString before = ReadingView::StoredTotals(env);
    env.Exec(QStringLiteral("UPDATE Pga_Alimentatie SET BEDRAG = BEDRAG + 1 WHERE ID = 1"));
    TotalsCurrent = false;

    dm.ComputeCategoryTotals();

    QCOMPARE(view.Seen, QStringList(6, before));
    QCOMPARE(amount(env, "Tot_Pga", "ALIMEN_CAT1", 1), 7202.0);
    QCOMPARE(amount(env, "Tot_Pga", "ALIMEN_CAT2", 1), 5001.0);
    QCOMPARE(amount(env, "Tot_Pga", "ALIMEN_CAT3", 1), 1251.5);
    QCOMPARE(amount(env, "Tot_Pga", "ALIMEN_CAT5", 1), 841.25);
    QCOMPARE(dm.Tbl_Totalen->FieldByName(QStringLiteral("ALIMEN_CAT3")).AsCurrency(),
             Currency::FromScaled(12515000));
    QCOMPARE(dm.Tbl_Totalen->FieldByName(QStringLiteral("CALC_TOTAAL")).AsCurrency(),
             Currency::FromScaled(142957500));
    QVERIFY(env.MessageBoxes().Boxes().isEmpty());
}

// The two parts are one split: when the partner's part cannot be written, the taxpayer's part stays as it
// was too, and a later write once the table takes it again stores both.
void TotalsTest::refusedPartnerPartKeepsTheOldSplit() {
    TestEnvironment env;
    env.Exec(QStringLiteral("UPDATE Pga_Alimentatie SET BEDRAG = 4600 WHERE ID = 1 AND BEDRAG = 3600 AND "
                            "OMSCHRIJVING LIKE '%januari%'"));
    env.RefuseWrites(QStringLiteral("refuse_partner"), QStringLiteral("P_Totalen"),
                     {QStringLiteral("UPDATE")}, QStringLiteral("partner geweigerd"));
    TDataModule1 dm;
    OpenForTaxpayer(dm, 1);
    TotalsCurrent = false;

    QVERIFY_THROWS_EXCEPTION(Exception, dm.WriteFinalTotals());
    QCOMPARE(amount(env, "B_Totalen", "PGA_ALIMENTATIE", 1), 10719.0);
    QCOMPARE(amount(env, "P_Totalen", "PGA_ALIMENTATIE", 1), 3573.0);

    env.DropRefusal(QStringLiteral("refuse_partner"), QStringLiteral("P_Totalen"));
    dm.WriteFinalTotals();
    // 15 290,75 at 25 %.
    QCOMPARE(amount(env, "B_Totalen", "PGA_ALIMENTATIE", 1), 11469.0);
    QCOMPARE(amount(env, "P_Totalen", "PGA_ALIMENTATIE", 1), 3823.0);
    QVERIFY(env.MessageBoxes().Boxes().isEmpty());
}

// After the final totals are written, the database file alone, without the log beside it, holds both parts:
// a host that copies the file gets the new split.
void TotalsTest::finalTotalsAreInTheDatabaseFileItself() {
    TestEnvironment env;
    if (env.OnServer()) {
        QSKIP("a server keeps no database file beside its log");
    }
    env.Exec(QStringLiteral("UPDATE Pga_Alimentatie SET BEDRAG = 4600 WHERE ID = 1 AND BEDRAG = 3600 AND "
                            "OMSCHRIJVING LIKE '%januari%'"));
    TDataModule1 dm;
    OpenForTaxpayer(dm, 1);
    TotalsCurrent = false;
    dm.WriteFinalTotals();

    const QString copy = env.Dir() + QStringLiteral("/copy.sqlite");
    QVERIFY(QFile::copy(env.DatabasePath(), copy));
    QList<double> parts;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("file_copy"));
        db.setDatabaseName(copy);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("SELECT (SELECT PGA_ALIMENTATIE FROM B_Totalen WHERE ID = 1), "
                                          "(SELECT PGA_ALIMENTATIE FROM P_Totalen WHERE ID = 1)")));
        QVERIFY(query.next());
        parts << query.value(0).toDouble() << query.value(1).toDouble();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("file_copy"));
    // 15 290,75 at 25 %.
    QCOMPARE(parts, QList<double>({11469.0, 3823.0}));
}

QTEST_MAIN(TotalsTest)
#include "TotalsTest.moc"
