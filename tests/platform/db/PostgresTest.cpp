// What the engine does on a PostgreSQL server beyond what every engine test checks on both drivers: the
// catalog's folded names, tables without a primary key, keys the server assigns, exact money, dates, the
// row version that refuses a lost update between two users, and bounded lock waits.
#include "fixtures/DbTestEnv.h"
#include "platform/db/Currency.h"
#include "platform/db/Session.h"
#include "platform/db/Table.h"
#include "platform/sys/Exception.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

class PostgresTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tableFoundWhateverItsCase_data();
    void tableFoundWhateverItsCase();
    void quotedMixedCaseNamesAreFound();
    void tableWithoutPrimaryKeyIsRefused();
    void serverAssignsTheKeyOfANewRow();
    void moneyIsExact_data();
    void moneyIsExact();
    void serverSumIsReadExactly();
    void datesAreDates();
    void nullsSortFirst();
    void rewriteWithTheSameValuesStillCounts();
    void twoUsersOnOnePaymentLine_data();
    void twoUsersOnOnePaymentLine();
    void lockWaitIsBoundedAndReported();
    void unusableServerIsReported_data();
    void unusableServerIsReported();
    void readOnlyWhereNothingMayBeWritten_data();
    void readOnlyWhereNothingMayBeWritten();

private:
    // Lives from init to cleanup. The tables a test opens are locals of the test function, so they
    // are gone before this environment is destroyed.
    std::unique_ptr<DbTestEnv> m_env;
};

void PostgresTest::init() {
    QVERIFY2(DbTestEnv::OnPostgres(), "this test runs on PostgreSQL only (PGA_TEST_DRIVER=QPSQL)");
    m_env = std::make_unique<DbTestEnv>();
    m_env->CreateTwoTaxpayers();
}

void PostgresTest::cleanup() {
    // Resetting an empty pointer does nothing, so this also holds when init stopped before it made
    // the environment.
    m_env.reset();
}

// Every spelling must lead to the one table that the server holds as belplichtige, because
// unquoted names are folded to lower case. The row with ".db" also needs that ending dropped
// before the lookup.
void PostgresTest::tableFoundWhateverItsCase_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("as the module writes it") << "Belplichtige";
    QTest::newRow("with the old extension") << "Belplichtige.db";
    QTest::newRow("upper case") << "BELPLICHTIGE";
    QTest::newRow("as the catalog holds it") << "belplichtige";
}

void PostgresTest::tableFoundWhateverItsCase() {
    QFETCH(QString, name);
    auto table = DbTestEnv::Taxpayers();
    table->SetTableName(name);
    table->Open();
    QCOMPARE(table->RecordCount(), 2);
    // The upper-case field name has to find its folded column too, not just the table name its
    // table.
    QCOMPARE(table->FieldByName(QStringLiteral("CORRESP_NAAM")).AsString(), QStringLiteral("Een"));
}

// Quoted names keep their case in the catalog, so on the server neither GEMENGD nor its folded
// form gemengd is this table. The engine has to match without regard to case and then use the
// catalog's own spelling, quoted, in its SQL.
void PostgresTest::quotedMixedCaseNamesAreFound() {
    m_env->Exec(
        QStringLiteral("CREATE TABLE \"Gemengd\" (\"Id\" integer PRIMARY KEY, \"Naam\" varchar(10))"));
    m_env->Exec(QStringLiteral("INSERT INTO \"Gemengd\" VALUES (1, 'een')"));
    TTable table(nullptr, QStringLiteral("Tbl_Gemengd"));
    table.SetDatabaseName(QLatin1String(DbTestEnv::Alias));
    table.SetTableName(QStringLiteral("GEMENGD"));
    table.AddField(QStringLiteral("ID"), TFieldType::Integer);
    table.AddField(QStringLiteral("NAAM"), TFieldType::String, 10);
    table.Open();
    QCOMPARE(table.FieldByName(QStringLiteral("NAAM")).AsString(), QStringLiteral("een"));
    // Writing is checked apart from reading, because the UPDATE needs the exact spelling of the
    // table, the changed column and the key column "Id" as well.
    table.Edit();
    table.FieldByName(QStringLiteral("NAAM")).SetAsString(QStringLiteral("twee"));
    table.Post();
    QCOMPARE(m_env->Scalar(QStringLiteral("SELECT \"Naam\" FROM \"Gemengd\"")).toString(),
             QStringLiteral("twee"));
}

void PostgresTest::tableWithoutPrimaryKeyIsRefused() {
    m_env->Exec(QStringLiteral("CREATE TABLE Los (ID integer, NAAM varchar(10))"));
    TTable table(nullptr, QStringLiteral("Tbl_Los"));
    table.SetDatabaseName(QLatin1String(DbTestEnv::Alias));
    table.SetTableName(QStringLiteral("Los"));
    table.AddField(QStringLiteral("ID"), TFieldType::Integer);
    try {
        table.Open();
        // QFAIL records the failure and raises no EDatabaseError, so the catch below cannot
        // mistake it for the expected refusal.
        QFAIL("a table without a primary key should not open");
    } catch (const EDatabaseError& error) {
        // The message quotes the table as the catalog holds it: 'los', although the name was set
        // as "Los".
        QVERIFY2(error.Message().contains(QStringLiteral("'los'")), qPrintable(error.Message()));
        QVERIFY2(error.Message().contains(QStringLiteral("no primary key")), qPrintable(error.Message()));
    }
    // A refused Open must leave the table closed, not half open.
    QVERIFY(!table.Active());
}

void PostgresTest::serverAssignsTheKeyOfANewRow() {
    // The payment lines' key is a column the module does not declare.
    auto lines = DbTestEnv::PaymentLines();
    lines->Open();
    // Two rows are added in succession with the same ID and BEDRAG, so only CAT and the server's
    // key tell them apart. A key kept from the first Post would show in the checks below.
    for (const char* category : {"3", "4"}) {
        lines->Append();
        lines->FieldByName(QStringLiteral("ID")).SetAsInteger(2);
        lines->FieldByName(QStringLiteral("CAT")).SetAsString(QLatin1String(category));
        lines->FieldByName(QStringLiteral("BEDRAG")).SetAsInteger(5);
        lines->Post();
    }
    // The new row is known by the key the server gave it: it can be changed at once.
    lines->Edit();
    lines->FieldByName(QStringLiteral("OMSCHRIJVING")).SetAsString(QStringLiteral("nieuw"));
    lines->Post();
    // Two lines from init and two new ones make four. DISTINCT would bring the count down if two
    // rows shared a RIJNR.
    QCOMPARE(m_env->Scalar(QStringLiteral("SELECT count(DISTINCT RIJNR) FROM Pga_Alimentatie")).toInt(), 4);
    QCOMPARE(
        m_env->Scalar(QStringLiteral("SELECT OMSCHRIJVING FROM Pga_Alimentatie WHERE ID = 2 AND CAT = '4'"))
            .toString(),
        QStringLiteral("nieuw"));
    // An update that went by ID alone, or by the key of the row before, would have put the text in
    // CAT '3'.
    QVERIFY(
        m_env->Scalar(QStringLiteral("SELECT OMSCHRIJVING FROM Pga_Alimentatie WHERE ID = 2 AND CAT = '3'"))
            .isNull());
}

// The scaled number counts ten-thousandths: 0.1 becomes 1000 and -0.0001 becomes -1. The server
// prints four decimals whatever was typed, so "0.1" comes back as "0.1000". The largest amount has
// eleven digits before the point and four after it, fifteen nines when scaled.
void PostgresTest::moneyIsExact_data() {
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("stored"); // as the server prints the column
    QTest::addColumn<qlonglong>("scaled");
    QTest::newRow("a tenth") << "0.1"
                             << "0.1000" << 1000LL;
    QTest::newRow("four decimals") << "1234.5678"
                                   << "1234.5678" << 12345678LL;
    QTest::newRow("smallest negative") << "-0.0001"
                                       << "-0.0001" << -1LL;
    QTest::newRow("the column's largest") << "99999999999.9999"
                                          << "99999999999.9999" << 999999999999999LL;
}

void PostgresTest::moneyIsExact() {
    QFETCH(QString, amount);
    QFETCH(QString, stored);
    QFETCH(qlonglong, scaled);
    const std::optional<Currency> value = Currency::FromDecimalText(amount);
    QVERIFY(value.has_value());
    {
        // The block ends this table's life before CloseDatabases is called below, so it does not
        // outlast the connection it was opened on.
        auto lines = DbTestEnv::PaymentLines();
        lines->Open();
        lines->Edit();
        lines->FieldByName(QStringLiteral("BEDRAG")).SetAsCurrency(*value);
        lines->Post();
        QCOMPARE(lines->FieldByName(QStringLiteral("BEDRAG")).AsCurrency().Scaled(), scaled);
    }
    // The cast lets the server print the amount itself, so no conversion in the driver can hide a
    // difference.
    QCOMPARE(
        m_env->Scalar(QStringLiteral("SELECT BEDRAG::text FROM Pga_Alimentatie WHERE CAT = '1'")).toString(),
        stored);
    // With the connections closed, the second table reads over a new one, and the amount it shows
    // comes from the column and not from the row posted above.
    Session().CloseDatabases();
    auto again = DbTestEnv::PaymentLines();
    again->Open();
    QCOMPARE(again->FieldByName(QStringLiteral("BEDRAG")).AsCurrency().Scaled(), scaled);
}

// PostgreSQL takes 0.1 and 0.2 as numeric, so their sum is 0.3, or 3000 scaled. In binary floating
// point the same sum is 0.30000000000000004.
void PostgresTest::serverSumIsReadExactly() {
    // A tenth and two tenths make three tenths exactly on the server, and the engine reads just that.
    m_env->Exec(QStringLiteral("UPDATE Pga_Alimentatie SET BEDRAG = 0.1 + 0.2 WHERE CAT = '1'"));
    auto lines = DbTestEnv::PaymentLines();
    lines->Open();
    QCOMPARE(lines->FieldByName(QStringLiteral("BEDRAG")).AsCurrency().Scaled(), 3000LL);
    // Posting the row unchanged in that column writes nothing different.
    lines->Edit();
    lines->FieldByName(QStringLiteral("AANGEVER")).SetAsString(QStringLiteral("2"));
    lines->Post();
    QCOMPARE(
        m_env->Scalar(QStringLiteral("SELECT BEDRAG::text FROM Pga_Alimentatie WHERE CAT = '1'")).toString(),
        QStringLiteral("0.3000"));
}

void PostgresTest::datesAreDates() {
    m_env->Exec(QStringLiteral("CREATE TABLE Alg (ID integer PRIMARY KEY, GEBOORTEDATUM date)"));
    m_env->Exec(QStringLiteral("INSERT INTO Alg VALUES (1, '1970-03-09')"));
    TTable table(nullptr, QStringLiteral("Tbl_Alg"));
    table.SetDatabaseName(QLatin1String(DbTestEnv::Alias));
    table.SetTableName(QStringLiteral("Alg"));
    table.AddField(QStringLiteral("ID"), TFieldType::Integer);
    table.AddField(QStringLiteral("GEBOORTEDATUM"), TFieldType::Date);
    table.Open();
    QCOMPARE(table.FieldByName(QStringLiteral("GEBOORTEDATUM")).AsDate(), QDate(1970, 3, 9));
    table.Edit();
    table.FieldByName(QStringLiteral("GEBOORTEDATUM")).SetAsDate(QDate(2001, 12, 31));
    table.Post();
    // The comparison is on the server's own text, which would show a time part or a shifted day
    // that a conversion to QDate could hide.
    QCOMPARE(m_env->Scalar(QStringLiteral("SELECT GEBOORTEDATUM::text FROM Alg")).toString(),
             QStringLiteral("2001-12-31"));
    table.Edit();
    // Clearing has to send a real NULL, since PostgreSQL does not accept an empty string as a
    // date.
    table.FieldByName(QStringLiteral("GEBOORTEDATUM")).Clear();
    table.Post();
    QVERIFY(m_env->Scalar(QStringLiteral("SELECT GEBOORTEDATUM FROM Alg")).isNull());
}

void PostgresTest::nullsSortFirst() {
    // The server puts NULLs last in ascending order by itself; the engine keeps SQLite's order.
    m_env->Exec(QStringLiteral("INSERT INTO Pga_Alimentatie (ID, BEDRAG) VALUES (1, 30)"));
    auto lines = DbTestEnv::PaymentLines();
    lines->Open();
    QStringList forward;
    for (lines->First(); !lines->Eof(); lines->Next()) {
        forward << lines->FieldByName(QStringLiteral("CAT")).AsString() + QLatin1Char('/') +
                       lines->FieldByName(QStringLiteral("BEDRAG")).AsString();
    }
    // The insert leaves CAT out, so that row reads as an empty CAT with 30, "/30". It was added
    // last and must still come first.
    QCOMPARE(forward, (QStringList{"/30", "1/10", "2/20"}));
    QStringList backward;
    // Going back must give the exact reverse. PostgreSQL puts NULLs first in descending order, so
    // the place of NULLs has to be set for this direction too.
    for (lines->Last(); !lines->Bof(); lines->Prior()) {
        backward << lines->FieldByName(QStringLiteral("CAT")).AsString();
    }
    QCOMPARE(backward, (QStringList{"2", "1", ""}));
}

void PostgresTest::rewriteWithTheSameValuesStillCounts() {
    // Another user's post that happened to write what was there is still a post since this row was read:
    // the row's version changed.
    auto taxpayers = DbTestEnv::Taxpayers();
    taxpayers->Open();
    taxpayers->Edit();
    taxpayers->FieldByName(QStringLiteral("P_NAAM")).SetAsString(QStringLiteral("Mijn wijziging"));
    // This runs after the table has read the row. PostgreSQL writes a new version of the row even
    // when no value differs, so comparing old column values would not notice it.
    m_env->Exec(QStringLiteral("UPDATE Belplichtige SET CORRESP_NAAM = CORRESP_NAAM WHERE ID = 1"));
    try {
        taxpayers->Post();
        QFAIL("the post should have failed");
    } catch (const EDatabaseError& error) {
        QCOMPARE(error.Failure(), TDbFailure::ChangedByOther);
    }
    // The refused post must not have written its own column either; P_NAAM is still NULL as init
    // left it.
    QVERIFY(m_env->Scalar(QStringLiteral("SELECT P_NAAM FROM Belplichtige WHERE ID = 1")).isNull());
}

// The failure travels as an int, a type that test columns take as it is. The survivor is the
// amount left in CAT '1': the first user's 11, or empty when the row is gone. The second user's 12
// must not appear in either case.
void PostgresTest::twoUsersOnOnePaymentLine_data() {
    QTest::addColumn<bool>("firstDeletes");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("survivor");
    QTest::newRow("both change it") << false << int(TDbFailure::ChangedByOther) << "11.0000";
    QTest::newRow("the first deletes it") << true << int(TDbFailure::DeletedByOther) << "";
}

void PostgresTest::twoUsersOnOnePaymentLine() {
    QFETCH(bool, firstDeletes);
    QFETCH(int, failure);
    QFETCH(QString, survivor);
    // Two aliases on one database: two connections of the engine, as two users have.
    const QString server =
        DbTestEnv::ServerAliasLines() + QStringLiteral("Database=%1\n").arg(m_env->ServerDatabase());
    // The two groups differ only in name. They have to be written before the tables open, because
    // opening looks the alias up.
    m_env->WriteAliases(QStringLiteral("[TESTDB]\n") + server + QStringLiteral("[TESTDB2]\n") + server);
    auto first = DbTestEnv::PaymentLines();
    auto second = DbTestEnv::PaymentLines();
    // Tables under one alias share a connection, so the second user needs an alias of its own.
    second->SetDatabaseName(QStringLiteral("TESTDB2"));
    first->Open();
    second->Open();
    QCOMPARE(second->FieldByName(QStringLiteral("CAT")).AsString(), QStringLiteral("1"));

    // Both begin editing before either writes, so the second works from values that the first is
    // about to replace. Neither Edit may keep the other from starting.
    first->Edit();
    second->Edit();
    if (firstDeletes) {
        // The first user drops the pending edit and then deletes the row, so both cases can share
        // the two Edit calls above.
        first->Cancel();
        first->Delete();
    } else {
        first->FieldByName(QStringLiteral("BEDRAG")).SetAsInteger(11);
        first->Post();
    }
    second->FieldByName(QStringLiteral("BEDRAG")).SetAsInteger(12);
    try {
        second->Post();
        QFAIL("the second post should have failed");
    } catch (const EDatabaseError& error) {
        QCOMPARE(int(error.Failure()), failure);
    }
    // The second table stays in Edit after the refusal, so the user's input is not thrown away.
    QCOMPARE(second->State(), TDataSetState::Edit);
    const QVariant stored =
        m_env->Scalar(QStringLiteral("SELECT BEDRAG::text FROM Pga_Alimentatie WHERE CAT = '1'"));
    // When the row is deleted the query finds nothing and gives a null value, which is turned into
    // the empty string that the data row expects.
    QCOMPARE(stored.isNull() ? QString() : stored.toString(), survivor);
    // The neighbouring line has the same ID, so a change or delete that went by ID alone would
    // have touched it.
    QCOMPARE(
        m_env->Scalar(QStringLiteral("SELECT BEDRAG::text FROM Pga_Alimentatie WHERE CAT = '2'")).toString(),
        QStringLiteral("20.0000"));
}

void PostgresTest::lockWaitIsBoundedAndReported() {
    auto taxpayers = DbTestEnv::Taxpayers();
    taxpayers->Open();
    taxpayers->Edit();
    taxpayers->FieldByName(QStringLiteral("P_NAAM")).SetAsString(QStringLiteral("Mijn wijziging"));
    // Another user holds the row in a transaction that has not ended.
    QSqlQuery other(m_env->Plain());
    QVERIFY(other.exec(QStringLiteral("BEGIN")));
    // The update touches another column than the post does, but the lock is on the whole row and
    // lasts until the transaction ends.
    QVERIFY(other.exec(QStringLiteral("UPDATE Belplichtige SET FISCAAL_PARTNER = 'J' WHERE ID = 1")));
    try {
        taxpayers->Post();
        QFAIL("the post should have failed while the row is locked");
    } catch (const EDatabaseError& error) {
        // Busy is kept apart from ChangedByOther: nothing is known to have changed, so trying
        // again can succeed.
        QCOMPARE(error.Failure(), TDbFailure::Busy);
        QVERIFY2(error.Message().contains(QStringLiteral("lock timeout")), qPrintable(error.Message()));
    }
    QCOMPARE(taxpayers->State(), TDataSetState::Edit);
    // Rolling back leaves the row as the table read it. After a COMMIT the row would have a new
    // version and the second Post would be refused as ChangedByOther.
    QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
    // Once the other user is done, the same post goes through.
    QCoreApplication::processEvents();
    // No new Edit is needed, since the failed post left the table in Edit with the typed name
    // still in it.
    taxpayers->Post();
    QCOMPARE(m_env->Scalar(QStringLiteral("SELECT P_NAAM FROM Belplichtige WHERE ID = 1")).toString(),
             QStringLiteral("Mijn wijziging"));
}

// Each change is a whole "Key=value" line that takes the place of the alias line with the same
// key. A host that begins with a slash is a socket folder to the PostgreSQL client library, which
// adds a file name ending in the port.
void PostgresTest::unusableServerIsReported_data() {
    QTest::addColumn<QString>("change"); // the alias setting that is wrong
    QTest::addColumn<QString>("expected");
    // The system's reason is in the system's language: the socket the driver tried is named in any.
    QTest::newRow("no server there") << "Host=/nonexistent/socket/folder"
                                     << "/nonexistent/socket/folder/.s.PGSQL.5432";
    QTest::newRow("missing database") << "Database=bestaat_niet"
                                      << "\"bestaat_niet\" does not exist";
    QTest::newRow("unknown user") << "User=niemand"
                                  << "\"niemand\" does not exist";
}

void PostgresTest::unusableServerIsReported() {
    QFETCH(QString, change);
    QFETCH(QString, expected);
    // The part before the first '=' is the key: "User=niemand" gives "User".
    const QString key = change.section(QLatin1Char('='), 0, 0);
    const QString alias =
        DbTestEnv::ServerAliasLines() + QStringLiteral("Database=%1").arg(m_env->ServerDatabase());
    QStringList lines = alias.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& line : lines) {
        // The '=' belongs to the prefix, so a key cannot match a longer key that begins with the
        // same letters.
        if (line.startsWith(key + QLatin1Char('='))) {
            line = change;
        }
    }
    m_env->WriteAliases(QStringLiteral("[TESTDB]\n") + lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    auto taxpayers = DbTestEnv::Taxpayers();
    try {
        taxpayers->Open();
        QFAIL("opening should have failed");
    } catch (const EDatabaseError& error) {
        // The message must hold both parts: the engine's own, which names the alias, and the
        // reason that came from the driver or the server.
        QVERIFY2(error.Message().contains(QStringLiteral("Cannot open database 'TESTDB'")),
                 qPrintable(error.Message()));
        QVERIFY2(error.Message().contains(expected), qPrintable(error.Message()));
    }
    QVERIFY(!taxpayers->Active());
}

void PostgresTest::readOnlyWhereNothingMayBeWritten_data() {
    QTest::addColumn<QString>("who");           // "owner", or a login made with these rights on the tables
    QTest::addColumn<bool>("databaseReadOnly"); // new connections of the database start read-only
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("the owner") << "owner" << false << false;
    QTest::newRow("a login that may read only") << "SELECT" << false << true;
    QTest::newRow("a login that may also write") << "SELECT, INSERT, UPDATE, DELETE" << false << false;
    QTest::newRow("a database that takes no writes") << "owner" << true << true;
}

// The window takes no input on a database it may not write: the engine tells so from the server's and the
// login's rights alike, before any post is refused.
void PostgresTest::readOnlyWhereNothingMayBeWritten() {
    QFETCH(QString, who);
    QFETCH(bool, databaseReadOnly);
    QFETCH(bool, readOnly);
    const QString login = QStringLiteral("pga_login_%1").arg(QCoreApplication::applicationPid());
    const auto dropLogin = qScopeGuard([&] {
        if (who != QLatin1String("owner")) {
            Session().CloseDatabases();
            m_env->Exec(QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM %1").arg(login));
            m_env->Exec(QStringLiteral("DROP ROLE %1").arg(login));
        }
    });
    QString lines = DbTestEnv::ServerAliasLines();
    if (who != QLatin1String("owner")) {
        m_env->Exec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(login));
        m_env->Exec(QStringLiteral("GRANT %1 ON ALL TABLES IN SCHEMA public TO %2").arg(who, login));
        lines.replace(QRegularExpression(QStringLiteral("^User=.*$"), QRegularExpression::MultilineOption),
                      QStringLiteral("User=") + login);
    }
    if (databaseReadOnly) {
        m_env->Exec(QStringLiteral("ALTER DATABASE %1 SET default_transaction_read_only = on")
                        .arg(m_env->ServerDatabase()));
    }
    m_env->WriteAliases(QStringLiteral("[TESTDB]\n") + lines +
                        QStringLiteral("Database=%1\n").arg(m_env->ServerDatabase()));
    auto taxpayers = DbTestEnv::Taxpayers();
    taxpayers->Open();
    QCOMPARE(taxpayers->RecordCount(), 2);
    QCOMPARE(Session().IsReadOnly(QLatin1String(DbTestEnv::Alias)), readOnly);
    QCOMPARE(taxpayers->CanModify(), !readOnly);
}

QTEST_MAIN(PostgresTest)
#include "PostgresTest.moc"
