// The host tables and the demo data on a PostgreSQL server, and the engine working on them.
#include "fixtures/DbTestEnv.h"
#include "hostdb/HostDatabase.h"
#include "platform/db/Table.h"

#include <QTest>

// Each test, and each data row, starts from a newly made environment with the demo in it, because
// Qt Test runs init before and cleanup after every one. Changes made by one test are therefore not
// counted on in another.
class HostServerDatabaseTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void demoIsCreatedOnceAndKept();
    void columnTypes_data();
    void columnTypes();
    void tablesWithoutAKeyGetASurrogateOne_data();
    void tablesWithoutAKeyGetASurrogateOne();
    void engineReadsExactTotals();
    void newTaxpayerGetsTheNextKey();

private:
    hostdb::ServerDatabase server() const;
    std::unique_ptr<DbTestEnv> m_env;
};

void HostServerDatabaseTest::init() {
    // On another driver this fails the test rather than skipping it, and the test body is not run.
    QVERIFY2(DbTestEnv::OnPostgres(), "this test runs on PostgreSQL only (PGA_TEST_DRIVER=QPSQL)");
    m_env = std::make_unique<DbTestEnv>();
    // m_env has to be set before this call, as server() takes the database name from it. The
    // result must be true, meaning that the demo was created now and not found already there.
    QVERIFY(hostdb::CreateDemoServerDatabase(server()));
}

void HostServerDatabaseTest::cleanup() {
    // Drops the environment after each test; resetting a pointer that is still empty does no harm.
    m_env.reset();
}

// The values go in by position: host, port, database, user. A port variable that is unset or not a
// number turns into 0.
hostdb::ServerDatabase HostServerDatabaseTest::server() const {
    return {qEnvironmentVariable("PGA_PG_HOST"), qEnvironmentVariable("PGA_PG_PORT").toInt(),
            m_env->ServerDatabase(), qEnvironmentVariable("PGA_PG_USER")};
}

void HostServerDatabaseTest::demoIsCreatedOnceAndKept() {
    m_env->Exec(QStringLiteral("UPDATE Belplichtige SET P_NAAM = 'Eigen' WHERE ID = 2"));
    // init has already created the demo, so a second call must return false and leave the edited
    // name and the row counts as they are.
    QVERIFY(!hostdb::CreateDemoServerDatabase(server()));
    QCOMPARE(m_env->Scalar(QStringLiteral("SELECT P_NAAM FROM Belplichtige WHERE ID = 2")).toString(),
             QStringLiteral("Eigen"));
    QCOMPARE(m_env->Scalar(QStringLiteral("SELECT count(*) FROM Belplichtige")).toInt(), 3);
    QCOMPARE(m_env->Scalar(QStringLiteral("SELECT count(*) FROM Pga_Alimentatie")).toInt(), 7);
}

void HostServerDatabaseTest::columnTypes_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("type");
    // Names are in lower case because PostgreSQL folds unquoted identifiers, and attname is
    // compared literally. Money is an exact numeric and the birth date a real date here, where the
    // SQLite schema uses REAL and TEXT.
    QTest::newRow("money") << "pga_alimentatie"
                           << "bedrag"
                           << "numeric(15,2)";
    QTest::newRow("total") << "tot_pga"
                           << "alimentatie"
                           << "numeric(15,2)";
    QTest::newRow("date") << "pga_alimentatiealg"
                          << "bet_aan_geboortedatum"
                          << "date";
    QTest::newRow("alpha") << "belplichtige"
                           << "corresp_naam"
                           << "character varying(30)";
    QTest::newRow("long integer") << "b_totalen"
                                  << "id"
                                  << "integer";
}

void HostServerDatabaseTest::columnTypes() {
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, type);
    // format_type puts the length or precision back into the type name, so numeric(15,2) is told
    // apart from a bare numeric or another scale.
    QCOMPARE(m_env
                 ->Scalar(QStringLiteral("SELECT format_type(a.atttypid, a.atttypmod) FROM pg_attribute a "
                                         "WHERE a.attrelid = ?::regclass AND a.attname = ?"),
                          {table, column})
                 .toString(),
             type);
}

void HostServerDatabaseTest::tablesWithoutAKeyGetASurrogateOne_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::newRow("payment lines") << "pga_alimentatie"
                                   << "rijnr";
    QTest::newRow("general") << "pga_alimentatiealg"
                             << "rijnr";
    QTest::newRow("totals") << "tot_pga"
                            << "rijnr";
    QTest::newRow("own final totals") << "b_totalen"
                                      << "rijnr";
    QTest::newRow("partner final totals") << "p_totalen"
                                          << "rijnr";
    // The other tables cannot use ID as their key, since a taxpayer may have several payment
    // lines; Belplichtige has one row per ID and gets no extra column.
    QTest::newRow("taxpayers keep their own") << "belplichtige"
                                              << "id";
}

void HostServerDatabaseTest::tablesWithoutAKeyGetASurrogateOne() {
    QFETCH(QString, table);
    QFETCH(QString, key);
    // indkey holds the column numbers of the index, which the join turns into names; indisprimary
    // limits it to the primary key.
    QCOMPARE(m_env
                 ->Scalar(QStringLiteral("SELECT a.attname::text FROM pg_index i JOIN pg_attribute a ON "
                                         "a.attrelid = i.indrelid AND a.attnum = ANY (i.indkey) "
                                         "WHERE i.indisprimary AND i.indrelid = ?::regclass"),
                          {table})
                 .toString(),
             key);
}

void HostServerDatabaseTest::engineReadsExactTotals() {
    auto totals = DbTestEnv::Totals();
    totals->Open();
    QVERIFY(totals->FindKey({1}));
    // Scaled gives the amount in ten-thousandths as an integer, so no rounding can hide a
    // difference: 14290.75 is 142907500 and 1250.50 is 12505000.
    QCOMPARE(totals->FieldByName(QStringLiteral("ALIMENTATIE")).AsCurrency().Scaled(), 142907500LL);
    QCOMPARE(totals->FieldByName(QStringLiteral("ALIMEN_CAT3")).AsCurrency().Scaled(), 12505000LL);
    QVERIFY(totals->FindKey({2}));
    // An empty category must reach the engine as null rather than as a zero amount.
    QVERIFY(totals->FieldByName(QStringLiteral("ALIMEN_CAT2")).IsNull());
    // The lines add up to the totals, on the server too.
    QCOMPARE(m_env->Scalar(QStringLiteral("SELECT SUM(BEDRAG)::text FROM Pga_Alimentatie WHERE ID = 1"))
                 .toString(),
             QStringLiteral("14290.75"));
}

void HostServerDatabaseTest::newTaxpayerGetsTheNextKey() {
    auto taxpayers = DbTestEnv::Taxpayers();
    taxpayers->Open();
    taxpayers->Append();
    taxpayers->FieldByName(QStringLiteral("CORRESP_NAAM")).SetAsString(QStringLiteral("Nieuw"));
    taxpayers->Post();
    // ID is never set here, so reading 4 after Post shows that the record received the key
    // following the three demo taxpayers. A key source not moved past the demo rows would hand out
    // a number already taken.
    QCOMPARE(taxpayers->FieldByName(QStringLiteral("ID")).AsInteger(), 4);
}

QTEST_GUILESS_MAIN(HostServerDatabaseTest)
#include "HostServerDatabaseTest.moc"
