// Bad input and faults: each raises EDatabaseError with the driver's text and changes nothing.
#include "fixtures/DbTestEnv.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/db/Table.h"
#include "platform/sys/Exception.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

class FaultsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { Session().SetBusyTimeout(1000); }

    void openFails_data();
    void openFails();
    void readOnlyDatabase_data();
    void readOnlyDatabase();
    void lockedDatabase();
    void aCheckpointThatCannotGrowTheFileIsNoFailedSave();
};

void FaultsTest::openFails_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing alias") << "alias"
                                   << "Unknown database alias 'NOPE'";
    QTest::newRow("missing database file") << "file"
                                           << "unable to open database file";
    QTest::newRow("missing table") << "table"
                                   << "no such table: Pga_Bestaat_Niet";
    QTest::newRow("missing field") << "field"
                                   << "no such column: BESTAAT_NIET";
}

void FaultsTest::openFails() {
    QFETCH(QString, fault);
    QFETCH(QString, expected);
    DbTestEnv env;
    if (fault != QLatin1String("file")) {
        env.CreateStandardTables();
        env.AddLine(1, QStringLiteral("1"), 10);
    }
    auto table = DbTestEnv::PaymentLines();
    if (fault == QLatin1String("alias")) {
        table->SetDatabaseName(QStringLiteral("NOPE"));
    } else if (fault == QLatin1String("table")) {
        table->SetTableName(QStringLiteral("Pga_Bestaat_Niet.db"));
    } else if (fault == QLatin1String("field")) {
        table->AddField(QStringLiteral("BESTAAT_NIET"), TFieldType::String, 5);
    }
    try {
        table->Open();
        QFAIL("the open should have failed");
    } catch (const EDatabaseError& error) {
        QVERIFY2(error.Message().contains(expected), qPrintable(error.Message()));
    }
    QVERIFY(!table->Active());
    if (fault == QLatin1String("file")) {
        QVERIFY(!QFile::exists(env.DatabaseFile())); // never created behind the user's back
    } else {
        QCOMPARE(env.Scalar(QStringLiteral("SELECT count(*) FROM Pga_Alimentatie")).toInt(), 1);
    }

    // A query on the same fault fails alike.
    TQuery query(nullptr, QStringLiteral("Qry"));
    query.SetDatabaseName(table->DatabaseName());
    query.SQL() << QStringLiteral("UPDATE \"%1\" SET BEDRAG = 0").arg(table->TableName());
    if (fault == QLatin1String("field")) {
        query.SQL() = QStringList{QStringLiteral("UPDATE \"Pga_Alimentatie\" SET BESTAAT_NIET = 0")};
    }
    try {
        query.ExecSQL();
        QFAIL("the statement should have failed");
    } catch (const EDatabaseError& error) {
        QVERIFY2(!error.Message().isEmpty(), "no text");
    }
    if (fault != QLatin1String("file")) {
        QCOMPARE(env.Scalar(QStringLiteral("SELECT BEDRAG FROM Pga_Alimentatie")).toDouble(), 10.0);
    }
}

void FaultsTest::readOnlyDatabase_data() {
    QTest::addColumn<bool>("folder"); // the folder is read-only, else the file
    QTest::newRow("read-only file") << false;
    QTest::newRow("read-only folder") << true;
}

// The mode bits make the module open the database read-only, so SQLite itself refuses every write, also
// for root, whom the system would let write the file.
void FaultsTest::readOnlyDatabase() {
    QFETCH(bool, folder);
    DbTestEnv env;
    env.CreateStandardTables();
    env.AddTaxpayer(1, QStringLiteral("Een"));
    env.AddLine(1, QStringLiteral("1"), 10);
    const QString path = folder ? env.Folder() : env.DatabaseFile();
    const QFile::Permissions before = QFile::permissions(path);
    const QFile::Permissions readOnly =
        QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther |
        (folder ? QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther : QFile::Permissions());
    QVERIFY(QFile::setPermissions(path, readOnly));
    const auto restore = qScopeGuard([&] { QFile::setPermissions(path, before); });

    auto table = DbTestEnv::Taxpayers();
    table->Open(); // reading works
    QCOMPARE(table->FieldByName(QStringLiteral("CORRESP_NAAM")).AsString(), QStringLiteral("Een"));
    QVERIFY(!table->CanModify());
    try {
        table->Edit();
        QFAIL("the edit should have been refused");
    } catch (const EDatabaseError& error) {
        QCOMPARE(error.Failure(), TDbFailure::ReadOnly);
    }
    QCOMPARE(table->State(), TDataSetState::Browse);

    auto lines = DbTestEnv::PaymentLines();
    lines->Open();
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, lines->Append());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, lines->Delete());

    // A statement is refused by SQLite itself.
    TQuery query(nullptr, QStringLiteral("Qry"));
    query.SetDatabaseName(QLatin1String(DbTestEnv::Alias));
    query.SQL() << QStringLiteral("UPDATE \"Pga_Alimentatie.db\" SET BEDRAG = 0");
    try {
        query.ExecSQL();
        QFAIL("the statement should have failed");
    } catch (const EDatabaseError& error) {
        QVERIFY2(error.Message().contains(QStringLiteral("readonly database")), qPrintable(error.Message()));
        QCOMPARE(error.Failure(), TDbFailure::ReadOnly);
    }
    // Saving has nothing to write and fails on nothing.
    table->FlushBuffers();

    Session().CloseDatabases();
    QFile::setPermissions(path, before);
    QCOMPARE(env.Scalar(QStringLiteral("SELECT CORRESP_NAAM FROM Belplichtige")).toString(),
             QStringLiteral("Een"));
    QCOMPARE(env.Scalar(QStringLiteral("SELECT group_concat(BEDRAG) FROM Pga_Alimentatie")).toString(),
             QStringLiteral("10.0"));
    // Writable again, it opens for writing.
    auto again = DbTestEnv::Taxpayers();
    again->Open();
    QVERIFY(again->CanModify());
}

void FaultsTest::lockedDatabase() {
    DbTestEnv env;
    env.CreateStandardTables();
    env.AddTaxpayer(1, QStringLiteral("Een"));
    Session().SetBusyTimeout(200);
    auto table = DbTestEnv::Taxpayers();
    table->Open();
    TDataAction action = TDataAction::Fail;
    QString seen;
    table->OnPostError = [&](TDataSet&, EDatabaseError& error, TDataAction& chosen) {
        seen = error.Message();
        chosen = action;
    };

    // Another connection holds the write lock while this one posts.
    QSqlQuery other(env.Plain());
    QVERIFY(other.exec(QStringLiteral("BEGIN IMMEDIATE")));
    QVERIFY(other.exec(QStringLiteral("UPDATE Belplichtige SET P_NAAM = 'bezig' WHERE ID = 1")));
    table->Edit(); // reading is not blocked
    table->FieldByName(QStringLiteral("CORRESP_NAAM")).SetAsString(QStringLiteral("Anders"));
    try {
        table->Post();
        QFAIL("the post should have failed");
    } catch (const EDatabaseError& error) {
        QCOMPARE(error.Failure(), TDbFailure::Busy);
    }
    QVERIFY2(seen.contains(QStringLiteral("database is locked")), qPrintable(seen));
    QCOMPARE(table->State(), TDataSetState::Edit);
    // The lock was waited for once: the rest of this action does not wait again, the next one does.
    const auto busyTimeout = [] {
        QSqlQuery pragma(Session().Database(QLatin1String(DbTestEnv::Alias)));
        return pragma.exec(QStringLiteral("PRAGMA busy_timeout")) && pragma.next() ? pragma.value(0).toInt()
                                                                                   : -1;
    };
    QCOMPARE(busyTimeout(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(busyTimeout(), 200);
    QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
    QCOMPARE(env.Scalar(QStringLiteral("SELECT CORRESP_NAAM FROM Belplichtige")).toString(),
             QStringLiteral("Een"));

    // Once the lock is gone the same post goes through.
    table->Post();
    QCOMPARE(env.Scalar(QStringLiteral("SELECT CORRESP_NAAM FROM Belplichtige")).toString(),
             QStringLiteral("Anders"));

    // A handler that retries waits for the lock to go: here the other connection gives up in between.
    QVERIFY(other.exec(QStringLiteral("BEGIN IMMEDIATE")));
    table->Edit();
    table->FieldByName(QStringLiteral("CORRESP_NAAM")).SetAsString(QStringLiteral("Derde"));
    int attempts = 0;
    table->OnPostError = [&](TDataSet&, EDatabaseError&, TDataAction& chosen) {
        ++attempts;
        other.exec(QStringLiteral("ROLLBACK"));
        chosen = TDataAction::Retry;
    };
    table->Post();
    QCOMPARE(attempts, 1);
    QCOMPARE(env.Scalar(QStringLiteral("SELECT CORRESP_NAAM FROM Belplichtige")).toString(),
             QStringLiteral("Derde"));
}

// The post is committed in the log; moving it into the database file needs the file to grow, which a
// file-size limit (as a full disk) refuses. The save still has what was committed, and says so.
void FaultsTest::aCheckpointThatCannotGrowTheFileIsNoFailedSave() {
    DbTestEnv env;
    env.CreateStandardTables();
    env.AddTaxpayer(1, QStringLiteral("Een"));
    // A large file with an empty log: the log's few pages then stay below the limit, the file's new ones
    // do not.
    env.Exec(QStringLiteral("CREATE TABLE Ballast (B BLOB)"));
    env.Exec(QStringLiteral("INSERT INTO Ballast VALUES (randomblob(400000))"));
    env.Scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const qint64 size = QFileInfo(env.DatabaseFile()).size();
    QVERIFY(size > 400000);

    auto table = DbTestEnv::Taxpayers();
    table->Open();
    TQuery grow(nullptr, QStringLiteral("Qry"));
    grow.SetDatabaseName(QLatin1String(DbTestEnv::Alias));
    grow.SQL() << QStringLiteral("INSERT INTO Ballast VALUES (randomblob(8000))");

    rlimit limit{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlim_t unlimited = limit.rlim_cur;
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = rlim_t(size);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    bool failed = false;
    QString failure;
    try {
        grow.ExecSQL();
        table->FlushBuffers();
    } catch (const EDatabaseError& error) {
        failed = true;
        failure = error.Message();
    }
    limit.rlim_cur = unlimited;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previousSignal);
    QVERIFY2(!failed, qPrintable(failure));
    // The file did not grow: the checkpoint really could not run.
    QCOMPARE(QFileInfo(env.DatabaseFile()).size(), size);
    QCOMPARE(env.Scalar(QStringLiteral("SELECT count(*) FROM Ballast")).toInt(), 2);
}

QTEST_GUILESS_MAIN(FaultsTest)
#include "FaultsTest.moc"
