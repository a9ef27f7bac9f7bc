#include "hostdb/HostDatabase.h"

#include "fixtures/TestWorld.h"
#include "platform/sys/Exception.h"

#include <QDate>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

namespace {

// A plain connection of its own on a SQLite file of a fresh world.
class ScratchDatabase {
public:
    QSqlDatabase& Db() { return m_db; }

private:
    TestWorld m_world{{QStringLiteral("HOST"), QStringLiteral("host.sqlite"), true, true},
                      TestWorld::Where::File};
    QSqlDatabase m_db = m_world.ReadBack(); // goes before the world closes it
};

// Runs a statement with bound values and returns every row, each as a list of its values.
QList<QVariantList> rows(QSqlDatabase& db, const QString& sql, const QVariantList& values = {}) {
    // Values bind to the question marks by position. A statement that cannot be prepared or run
    // ends the whole test program through qFatal, as QVERIFY cannot be used in a function that
    // returns a value. A misspelled table name therefore never looks like an empty result.
    QSqlQuery query(db);
    if (!query.prepare(sql)) {
        qFatal("prepare failed: %s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    }
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        qFatal("exec failed: %s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    }
    QList<QVariantList> result;
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < query.record().count(); ++i) {
            row << query.value(i);
        }
        result << row;
    }
    return result;
}

// Gives the first column of the first row. Without a row the result is an invalid QVariant, which
// reads as null, as 0 or as an empty string. SUM over no lines does return a row, holding NULL, so
// it ends up as null too.
QVariant scalar(QSqlDatabase& db, const QString& sql, const QVariantList& values = {}) {
    const QList<QVariantList> result = rows(db, sql, values);
    return result.isEmpty() ? QVariant() : result.first().first();
}

// Money compared as the engine reads it: to the nearest 1/10 000; null is kept apart from 0.
QString amount(const QVariant& value) {
    return value.isNull() ? QStringLiteral("null") : QString::number(std::llround(value.toDouble() * 10000));
}

// The payment lines must stay first: the generator test takes mid(1) to get the four tables that
// hold one row per taxpayer. Belplichtige is left out, as it holds the taxpayers themselves.
const QStringList detailTables = {QStringLiteral("Pga_Alimentatie"), QStringLiteral("Pga_AlimentatieAlg"),
                                  QStringLiteral("Tot_Pga"), QStringLiteral("B_Totalen"),
                                  QStringLiteral("P_Totalen")};

// Checks that each taxpayer's Tot_Pga row holds the sums of its lines per category and over all, and that
// its final totals are the split of the category sum by the partner share, each part rounded up.
void verifyTotalsMatchLines(QSqlDatabase& db, int id) {
    QList<QVariantList> total =
        rows(db,
             QStringLiteral("SELECT ALIMEN_CAT1, ALIMEN_CAT2, ALIMEN_CAT3, ALIMEN_CAT4, "
                            "ALIMEN_CAT5, ALIMENTATIE FROM Tot_Pga WHERE ID = ?"),
             {id});
    // Exactly one row is required before total[0] is touched; this also catches a taxpayer who was
    // given two totals rows.
    QCOMPARE(total.size(), 1);
    for (int category = 1; category <= 5; ++category) {
        const QVariant sum =
            scalar(db, QStringLiteral("SELECT SUM(BEDRAG) FROM Pga_Alimentatie WHERE ID = ? AND CAT = ?"),
                   {id, QString::number(category)});
        // A category without lines must be stored as null, not 0, because SUM yields NULL there
        // and amount keeps the two apart.
        QCOMPARE(amount(total[0][category - 1]), amount(sum));
    }
    const QVariant all =
        scalar(db, QStringLiteral("SELECT SUM(BEDRAG) FROM Pga_Alimentatie WHERE ID = ?"), {id});
    QCOMPARE(amount(total[0][5]), amount(all));

    // Null categories count as 0 here. A taxpayer without lines thus arrives at 0, and both final
    // totals must then be a stored 0 even though the totals row holds nulls.
    double calculated = 0;
    for (int category = 0; category < 5; ++category) {
        calculated += total[0][category].toDouble();
    }
    const double share =
        scalar(db, QStringLiteral("SELECT AANDEELPARTNER FROM Pga_AlimentatieAlg WHERE ID = ?"), {id})
            .toDouble();
    const QVariant own =
        scalar(db, QStringLiteral("SELECT PGA_ALIMENTATIE FROM B_Totalen WHERE ID = ?"), {id});
    const QVariant partner =
        scalar(db, QStringLiteral("SELECT PGA_ALIMENTATIE FROM P_Totalen WHERE ID = ?"), {id});
    // Since both parts are rounded up, they can add up to more than the whole. With a share of 40
    // and a sum of 101, the own part is 60.6 and becomes 61, the partner's is 40.4 and becomes 41,
    // together 102. Deriving one part by subtracting the other would fail here.
    QCOMPARE(amount(own), amount(std::ceil((100 - share) * calculated / 100)));
    QCOMPARE(amount(partner), amount(std::ceil(share * calculated / 100)));
}

} // namespace

// Qt Test calls the private slots itself and runs a test once for each row of the slot with the
// same name plus _data. No database is shared between the tests, so they do not depend on their
// order.
class HostDatabaseTest : public QObject {
    Q_OBJECT

private slots:
    void schemaHasExactlyTheDeclaredColumns_data();
    void schemaHasExactlyTheDeclaredColumns();
    void schemaHasOnlyTheSixTables();
    void namedIndexesStartWithId_data();
    void namedIndexesStartWithId();
    void taxpayerKeyIsAssignedByTheDatabase();
    void demoTaxpayerWithPartner();
    void demoTotalsMatchTheLines_data();
    void demoTotalsMatchTheLines();
    void demoTaxpayerWithOnlyATotalsRow();
    void demoFileIsCreatedOnceAndKept();
    void generatedDatabaseHoldsEveryRow_data();
    void generatedDatabaseHoldsEveryRow();
    void createSchemaRefusesAnExistingSchema();
};

void HostDatabaseTest::schemaHasExactlyTheDeclaredColumns_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns"); // name, type and whether it is the primary key, in order

    // A wider column, another type or a different position is enough to fail the row. Only
    // Belplichtige has a column marked as key; in the other tables ID is an ordinary column, so a
    // taxpayer can have many payment lines.
    QTest::newRow("Pga_Alimentatie") << "Pga_Alimentatie"
                                     << QStringList{"ID INTEGER", "CAT VARCHAR(1)",
                                                    "OMSCHRIJVING VARCHAR(70)", "BEDRAG REAL",
                                                    "AANGEVER VARCHAR(1)"};
    QTest::newRow("Pga_AlimentatieAlg") << "Pga_AlimentatieAlg"
                                        << QStringList{"ID INTEGER",
                                                       "AANGEVER VARCHAR(1)",
                                                       "AANDEELPARTNER REAL",
                                                       "BET_AAN_NAAM VARCHAR(35)",
                                                       "BET_AAN_ADRES VARCHAR(35)",
                                                       "BET_AAN_POSTCODE VARCHAR(7)",
                                                       "BET_AAN_WOONPLAATS VARCHAR(24)",
                                                       "BET_AAN_GEBOORTEDATUM TEXT",
                                                       "BET_AAN_LAND VARCHAR(24)"};
    QTest::newRow("Tot_Pga") << "Tot_Pga"
                             << QStringList{"ID INTEGER",       "ALIMEN_CAT1 REAL", "ALIMEN_CAT2 REAL",
                                            "ALIMEN_CAT3 REAL", "ALIMEN_CAT4 REAL", "ALIMEN_CAT5 REAL",
                                            "ALIMENTATIE REAL"};
    QTest::newRow("Belplichtige") << "Belplichtige"
                                  << QStringList{"ID INTEGER key", "CORRESP_NAAM VARCHAR(30)",
                                                 "P_NAAM VARCHAR(30)", "FISCAAL_PARTNER VARCHAR(1)"};
    QTest::newRow("B_Totalen") << "B_Totalen" << QStringList{"ID INTEGER", "PGA_ALIMENTATIE REAL"};
    QTest::newRow("P_Totalen") << "P_Totalen" << QStringList{"ID INTEGER", "PGA_ALIMENTATIE REAL"};
}

void HostDatabaseTest::schemaHasExactlyTheDeclaredColumns() {
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    ScratchDatabase scratch;
    hostdb::CreateSchema(scratch.Db());

    QStringList actual;
    for (const QVariantList& column :
         rows(scratch.Db(), QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?) ORDER BY cid"),
              {table})) {
        actual << column[0].toString() + QLatin1Char(' ') + column[1].toString() +
                      (column[2].toInt() != 0 ? QStringLiteral(" key") : QString());
    }
    QCOMPARE(actual, columns);
}

void HostDatabaseTest::schemaHasOnlyTheSixTables() {
    ScratchDatabase scratch;
    hostdb::CreateSchema(scratch.Db());
    QStringList tables;
    for (const QVariantList& row :
         rows(scratch.Db(),
              QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))) {
        tables << row[0].toString();
    }
    // The expected order is SQLite's bytewise one, where an underscore sorts before lower case
    // letters: B_Totalen comes before Belplichtige. An AUTOINCREMENT key would also show up here,
    // as SQLite then adds its sqlite_sequence table.
    QCOMPARE(tables, (QStringList{"B_Totalen", "Belplichtige", "P_Totalen", "Pga_Alimentatie",
                                  "Pga_AlimentatieAlg", "Tot_Pga"}));
}

void HostDatabaseTest::namedIndexesStartWithId_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("index");

    // Belplichtige has no row here, because its ID is the primary key and needs no separate index.
    QTest::newRow("lines") << "Pga_Alimentatie"
                           << "Pga_Alimentatie__Index_Pga_Alimentatie";
    QTest::newRow("general") << "Pga_AlimentatieAlg"
                             << "Pga_AlimentatieAlg__Index_Pga_AlimentatieAlg";
    QTest::newRow("totals") << "Tot_Pga"
                            << "Tot_Pga__Index_Totalen";
    QTest::newRow("own final totals") << "B_Totalen"
                                      << "B_Totalen__Index_Totalen";
    QTest::newRow("partner final totals") << "P_Totalen"
                                          << "P_Totalen__Index_Totalen";
}

void HostDatabaseTest::namedIndexesStartWithId() {
    QFETCH(QString, table);
    QFETCH(QString, index);
    ScratchDatabase scratch;
    hostdb::CreateSchema(scratch.Db());

    // The catalog as the engine reads it: the table's indexes with their fields in order.
    const QList<QVariantList> fields =
        rows(scratch.Db(),
             QStringLiteral("SELECT ii.name FROM pragma_index_list(?) il JOIN pragma_index_info(il.name) ii "
                            "WHERE il.name = ? ORDER BY ii.seqno"),
             {table, index});
    // Has to come before the next check: an index that is missing, or that sits on another table,
    // gives an empty list, on which first() may not be called.
    QVERIFY2(!fields.isEmpty(), qPrintable(index + QLatin1String(" missing on ") + table));
    QCOMPARE(fields.first().first().toString(), QStringLiteral("ID"));
}

// ID is an INTEGER PRIMARY KEY, which in SQLite stands for the rowid. An insert that leaves it out
// gets the highest ID plus one, so after demo taxpayers 1 to 3 the new one is 4.
void HostDatabaseTest::taxpayerKeyIsAssignedByTheDatabase() {
    ScratchDatabase scratch;
    hostdb::CreateSchema(scratch.Db());
    hostdb::SeedDemo(scratch.Db());
    QSqlQuery insert(scratch.Db());
    QVERIFY(insert.prepare(QStringLiteral("INSERT INTO Belplichtige (CORRESP_NAAM) VALUES (?)")));
    insert.addBindValue(QStringLiteral("W. de Boer"));
    QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
    QCOMPARE(insert.lastInsertId().toInt(), 4);
    QCOMPARE(
        scalar(scratch.Db(), QStringLiteral("SELECT CORRESP_NAAM FROM Belplichtige WHERE ID = 4")).toString(),
        QStringLiteral("W. de Boer"));
}

void HostDatabaseTest::demoTaxpayerWithPartner() {
    ScratchDatabase scratch;
    hostdb::CreateSchema(scratch.Db());
    hostdb::SeedDemo(scratch.Db());
    QSqlDatabase& db = scratch.Db();

    const QList<QVariantList> taxpayer = rows(
        db, QStringLiteral("SELECT FISCAAL_PARTNER, CORRESP_NAAM, P_NAAM FROM Belplichtige WHERE ID = 1"));
    QCOMPARE(taxpayer.size(), 1);
    QCOMPARE(taxpayer[0][0].toString(), QStringLiteral("J"));
    QVERIFY(!taxpayer[0][1].toString().isEmpty());
    QVERIFY(!taxpayer[0][2].toString().isEmpty());

    // At least two categories, so that the totals are spread over more than one column.
    QVERIFY(
        scalar(db, QStringLiteral("SELECT COUNT(DISTINCT CAT) FROM Pga_Alimentatie WHERE ID = 1")).toInt() >=
        2);
    // IS NOT also counts lines where AANGEVER is null; with <> those would drop out unnoticed. The
    // check covers the lines of all demo taxpayers, not just the first.
    QCOMPARE(
        scalar(db, QStringLiteral("SELECT COUNT(*) FROM Pga_Alimentatie WHERE AANGEVER IS NOT '1'")).toInt(),
        0);

    const QList<QVariantList> general =
        rows(db, QStringLiteral(
                     "SELECT AANDEELPARTNER, BET_AAN_NAAM, BET_AAN_GEBOORTEDATUM, BET_AAN_LAND, AANGEVER "
                     "FROM Pga_AlimentatieAlg WHERE ID = 1"));
    QCOMPARE(general.size(), 1);
    // Both bounds are excluded, so that neither side of the split comes out at zero.
    QVERIFY(general[0][0].toDouble() > 0 && general[0][0].toDouble() < 100);
    QVERIFY(!general[0][1].toString().isEmpty());
    // The column is plain TEXT in SQLite, so nothing but this check shows that the value is a real
    // ISO date; an empty string fails it as well.
    QVERIFY(QDate::fromString(general[0][2].toString(), Qt::ISODate).isValid());
    QCOMPARE(general[0][3].toString().size(), 3);
    QCOMPARE(general[0][4].toString(), QStringLiteral("1"));
}

void HostDatabaseTest::demoTotalsMatchTheLines_data() {
    QTest::addColumn<int>("id");
    QTest::newRow("with partner") << 1;
    QTest::newRow("without partner") << 2;
}

void HostDatabaseTest::demoTotalsMatchTheLines() {
    QFETCH(int, id);
    ScratchDatabase scratch;
    hostdb::CreateSchema(scratch.Db());
    hostdb::SeedDemo(scratch.Db());
    // Without this guard a taxpayer with no lines could pass, since null totals match sums over
    // nothing.
    QVERIFY(scalar(scratch.Db(), QStringLiteral("SELECT COUNT(*) FROM Pga_Alimentatie WHERE ID = ?"), {id})
                .toInt() > 0);
    verifyTotalsMatchLines(scratch.Db(), id);
    if (id == 2) {
        QVERIFY(scalar(scratch.Db(), QStringLiteral("SELECT FISCAAL_PARTNER FROM Belplichtige WHERE ID = 2"))
                    .toString() != QStringLiteral("J"));
    }
}

void HostDatabaseTest::demoTaxpayerWithOnlyATotalsRow() {
    ScratchDatabase scratch;
    hostdb::CreateSchema(scratch.Db());
    hostdb::SeedDemo(scratch.Db());
    QCOMPARE(scalar(scratch.Db(), QStringLiteral("SELECT COUNT(*) FROM Belplichtige WHERE ID = 3")).toInt(),
             1);
    // Only the totals row that a host makes for every taxpayer, with nothing summed in it.
    const QList<QVariantList> totals =
        rows(scratch.Db(), QStringLiteral("SELECT ALIMEN_CAT1, ALIMEN_CAT2, ALIMEN_CAT3, ALIMEN_CAT4, "
                                          "ALIMEN_CAT5, ALIMENTATIE FROM Tot_Pga WHERE ID = 3"));
    QCOMPARE(totals.size(), 1);
    for (const QVariant& value : totals.first()) {
        QCOMPARE(amount(value), QStringLiteral("null"));
    }
    // Table names cannot be bound as values, so they are put into the text with arg. Tot_Pga is
    // skipped because it does hold a row for this taxpayer.
    for (const QString& table : detailTables) {
        if (table == QLatin1String("Tot_Pga")) {
            continue;
        }
        QCOMPARE(
            scalar(scratch.Db(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = 3").arg(table)).toInt(),
            0);
        // A count of 0 for taxpayer 3 would also come from an empty table, so each table must have
        // rows for someone else.
        QVERIFY2(scalar(scratch.Db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt() > 0,
                 qPrintable(table + QLatin1String(" holds no demo rows at all")));
    }
}

void HostDatabaseTest::demoFileIsCreatedOnceAndKept() {
    QTemporaryDir dir;
    // The folders in between do not exist yet, so creating the file has to make them too.
    const QString path = dir.filePath(QStringLiteral("nested/folder/VAQ09.sqlite"));
    QCOMPARE(hostdb::CreateDemoDatabaseFile(path), path);
    QVERIFY(QFileInfo::exists(path));

    // A change made afterwards survives the next start: an existing file is never rebuilt.
    hostdb::WithDatabaseFile(path, [](QSqlDatabase& db) {
        QSqlQuery(db).exec(QStringLiteral("UPDATE Belplichtige SET CORRESP_NAAM = 'gewijzigd' WHERE ID = 2"));
    });
    QCOMPARE(hostdb::CreateDemoDatabaseFile(path), path);
    QString name;
    int taxpayers = 0;
    // The values are carried out of the lambda and compared afterwards, because a failing QCOMPARE
    // inside it would leave only the lambda and let the test run on.
    hostdb::WithDatabaseFile(path, [&](QSqlDatabase& db) {
        name = scalar(db, QStringLiteral("SELECT CORRESP_NAAM FROM Belplichtige WHERE ID = 2")).toString();
        taxpayers = scalar(db, QStringLiteral("SELECT COUNT(*) FROM Belplichtige")).toInt();
    });
    QCOMPARE(name, QStringLiteral("gewijzigd"));
    QCOMPARE(taxpayers, 3);
    // Neither a .partial file next to the database nor a registered connection with pga_hostdb in
    // its name may remain after these calls.
    QVERIFY(!QFileInfo::exists(path + QLatin1String(".partial")));
    QVERIFY(!QSqlDatabase::connectionNames().join(QLatin1Char(',')).contains(QLatin1String("pga_hostdb")));
}

void HostDatabaseTest::generatedDatabaseHoldsEveryRow_data() {
    QTest::addColumn<bool>("onDemo");
    QTest::addColumn<int>("taxpayers");
    QTest::addColumn<int>("lines");

    QTest::newRow("fresh 7x13") << false << 7 << 13;
    // Three lines cannot fill five categories, so at least two totals must stay null.
    QTest::newRow("fresh 5x3, some categories empty") << false << 5 << 3;
    // With no lines at all the six sums are null, yet the one row in each of the other tables is
    // still required.
    QTest::newRow("fresh, taxpayers without lines") << false << 4 << 0;
    QTest::newRow("added to the demo 6x11") << true << 6 << 11;
}

void HostDatabaseTest::generatedDatabaseHoldsEveryRow() {
    QFETCH(bool, onDemo);
    QFETCH(int, taxpayers);
    QFETCH(int, lines);
    ScratchDatabase scratch;
    QSqlDatabase& db = scratch.Db();
    if (onDemo) {
        hostdb::CreateSchema(db);
        hostdb::SeedDemo(db);
    }
    // On a fresh database the table is not there yet, and counting its rows would end the program
    // in rows, so the catalog is asked first. With the demo the result is 7, and 6 taxpayers with
    // 11 lines bring the expected count to 73.
    const int demoLines =
        scalar(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'Pga_Alimentatie'"))
                    .toInt() == 1
            ? scalar(db, QStringLiteral("SELECT COUNT(*) FROM Pga_Alimentatie")).toInt()
            : 0;
    // Generated taxpayers must follow on from the three in the demo without a gap; the loop below
    // relies on consecutive IDs, 4 to 9 in the demo case.
    const int firstId = onDemo ? 4 : 1;

    hostdb::GenerateLarge(db, taxpayers, lines);

    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM Pga_Alimentatie")).toInt(),
             demoLines + taxpayers * lines);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM Belplichtige WHERE ID >= ?"), {firstId}).toInt(),
             taxpayers);
    for (int id = firstId; id < firstId + taxpayers; ++id) {
        QCOMPARE(
            scalar(db, QStringLiteral("SELECT COUNT(*) FROM Pga_Alimentatie WHERE ID = ?"), {id}).toInt(),
            lines);
        for (const QString& table : detailTables.mid(1)) {
            QCOMPARE(
                scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = ?").arg(table), {id}).toInt(),
                1);
        }
        verifyTotalsMatchLines(db, id);
        // A failure in the helper does not end this function, so stop here rather than report the
        // same fault for every later taxpayer.
        if (QTest::currentTestFailed()) {
            return;
        }
    }
    // Whatever way the tables came about, the named indexes are there.
    QCOMPARE(
        scalar(db,
               QStringLiteral(
                   "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE '%\\_\\_Index\\_%' "
                   "ESCAPE '\\'"))
            .toInt(),
        5);
}

void HostDatabaseTest::createSchemaRefusesAnExistingSchema() {
    ScratchDatabase scratch;
    hostdb::CreateSchema(scratch.Db());
    hostdb::SeedDemo(scratch.Db());
    // Passes only for an EDatabaseError; no exception, or one of another type, fails the test.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, hostdb::CreateSchema(scratch.Db()));
    // The failed attempt left the data alone.
    QCOMPARE(scalar(scratch.Db(), QStringLiteral("SELECT COUNT(*) FROM Pga_Alimentatie")).toInt(), 7);
}

// QTEST_GUILESS_MAIN sets up a QCoreApplication, so no display is needed. The moc output is
// included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(HostDatabaseTest)
#include "HostDatabaseTest.moc"
