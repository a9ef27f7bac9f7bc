// Aliases, connections and the faults of opening a database.
#include "platform/db/Session.h"

#include "fixtures/DbTestEnv.h"
#include "platform/sys/Exception.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>

// Checks how the session turns an alias into a driver, path and database name, and how it opens,
// shares and closes the connections behind those names. Each test makes its own DbTestEnv, which
// supplies the alias TESTDB in a folder of its own; tests that need other settings write a new
// aliases file or change VAQ_ALIASES. Lookups that find nothing give an empty optional, while a
// failed opening raises EDatabaseError.
class SessionTest : public QObject {
    Q_OBJECT

private slots:
    // This runs once before the other slots. Test mode moves Qt's standard locations away from the
    // user's real folders, so a real aliases file there cannot change what
    // defaultAliasWithoutConfiguration finds.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void aliasFromFile_data();
    void aliasFromFile();
    void aliasFileIsReadAgain();
    void defaultAliasWithoutConfiguration();
    void openKeepsOneConnectionPerAlias();
    void openFaults_data();
    void openFaults();
    void closeDatabasesRemovesConnections();
};

void SessionTest::aliasFromFile_data() {
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("database");

    // With only Path given, the driver falls back to QSQLITE and the database to the alias name
    // with ".sqlite" added.
    QTest::newRow("defaults") << "[VAQ09]\nPath=\"/data/2009\"\n"
                              << "VAQ09"
                              << "QSQLITE"
                              << "/data/2009"
                              << "VAQ09.sqlite";
    // The group is "Other" and the question "OTHER": alias names match without regard to case.
    QTest::newRow("all keys") << "[Other]\nDriver=QSQLITE\nPath=\"/x/y\"\nDatabase=belasting.sqlite\n"
                              << "OTHER"
                              << "QSQLITE"
                              << "/x/y"
                              << "belasting.sqlite";
    // Group [A] comes first with path /a, so getting /b shows that the group is found by name and
    // that no key leaks in from its neighbour.
    QTest::newRow("second group") << "[A]\nPath=\"/a\"\n[VAQ09]\nPath=\"/b\"\nDatabase=v.sqlite\n"
                                  << "vaq09"
                                  << "QSQLITE"
                                  << "/b"
                                  << "v.sqlite";
}

void SessionTest::aliasFromFile() {
    QFETCH(QString, ini);
    QFETCH(QString, asked);
    DbTestEnv env;
    env.WriteAliases(ini);
    const std::optional<TAliasInfo> info = Session().FindAlias(asked);
    // This check comes before the uses of info below, because reading through an empty optional is
    // undefined.
    QVERIFY(info);
    QFETCH(QString, driver);
    QFETCH(QString, path);
    QFETCH(QString, database);
    QCOMPARE(info->Driver, driver);
    QCOMPARE(info->Path, path);
    QCOMPARE(info->Database, database);
    // An aliases file that lacks the name gives no alias at all, not one made up of defaults.
    QVERIFY(!Session().FindAlias(QStringLiteral("NOSUCHALIAS")));
}

void SessionTest::aliasFileIsReadAgain() {
    DbTestEnv env;
    QTemporaryDir other;
    const QString second = other.filePath(QStringLiteral("second.ini"));
    QFile file(second);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[TESTDB]\nPath=\"/elsewhere\"\n");
    // Closing writes the buffered text out, so the lookup below, which opens the file by its name,
    // finds it complete.
    file.close();

    // This first lookup gives the session a chance to keep what it read; the next one must still
    // follow the changed variable.
    QCOMPARE(Session().FindAlias(QStringLiteral("TESTDB"))->Path, env.Folder());
    qputenv("VAQ_ALIASES", second.toUtf8());
    QCOMPARE(Session().FindAlias(QStringLiteral("TESTDB"))->Path, QStringLiteral("/elsewhere"));
}

void SessionTest::defaultAliasWithoutConfiguration() {
    DbTestEnv env;
    qunsetenv("VAQ_ALIASES"); // the user's own (test-mode) config folder holds no aliases file
    const std::optional<TAliasInfo> info = Session().FindAlias(QStringLiteral("VAQ09"));
    QVERIFY(info);
    QCOMPARE(info->Driver, QStringLiteral("QSQLITE"));
    QCOMPARE(info->Path,
             QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Vaq"));
    QCOMPARE(info->Database, QStringLiteral("VAQ09.sqlite"));
    // The fallback is not for just any name: TESTDB was known only through the file that no longer
    // applies.
    QVERIFY(!Session().FindAlias(QStringLiteral("TESTDB")));
}

void SessionTest::openKeepsOneConnectionPerAlias() {
    DbTestEnv env;
    // Creating a table makes the database file exist. The session does not create a missing one,
    // as the "missing file" case of openFaults_data shows.
    env.Exec(QStringLiteral("CREATE TABLE T (A INTEGER)"));
    QSqlDatabase first = Session().Database(QStringLiteral("TESTDB"));
    // The name is asked in lower case and must still give the same connection, not a second one to
    // the same file.
    QSqlDatabase second = Session().Database(QStringLiteral("testdb"));
    QVERIFY(first.isOpen());
    QCOMPARE(first.connectionName(), second.connectionName());

    QSqlQuery mode(first);
    QVERIFY(mode.exec(QStringLiteral("PRAGMA journal_mode")));
    QVERIFY(mode.next());
    QCOMPARE(mode.value(0).toString(), QStringLiteral("wal"));
    // In SQLite this setting belongs to the connection and not to the file, so it has to be asked
    // over the engine's own connection.
    QSqlQuery sync(first);
    QVERIFY(sync.exec(QStringLiteral("PRAGMA synchronous")));
    QVERIFY(sync.next());
    QCOMPARE(sync.value(0).toInt(), 2); // FULL
}

void SessionTest::openFaults_data() {
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("fileContent"); // empty: no file at all
    QTest::addColumn<QString>("expected");

    // An empty ini leaves the environment's own aliases in force, and NOPE is not among them.
    QTest::newRow("unknown alias") << "NOPE" << QString() << QString() << "Unknown database alias 'NOPE'";
    QTest::newRow("missing file") << "TESTDB" << QString() << QString() << "unable to open database file";
    QTest::newRow("not a database") << "TESTDB" << QString()
                                    << QStringLiteral("this is no database file at all")
                                    << "file is not a database";
    QTest::newRow("unsupported driver")
        << "TESTDB" << QStringLiteral("[TESTDB]\nDriver=QNOSUCH\n") << QString()
        << "Database driver 'QNOSUCH' of alias 'TESTDB' is not available";
}

void SessionTest::openFaults() {
    QFETCH(QString, alias);
    QFETCH(QString, ini);
    QFETCH(QString, fileContent);
    QFETCH(QString, expected);
    DbTestEnv env;
    // An empty text means that the case keeps the aliases DbTestEnv set up.
    if (!ini.isEmpty()) {
        env.WriteAliases(ini);
    }
    if (!fileContent.isEmpty()) {
        QFile file(env.DatabaseFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The 31 characters are repeated to 3100 bytes, more than the 100-byte header of an SQLite
        // file, so there is a full header for SQLite to reject.
        file.write(fileContent.toUtf8().repeated(100));
    }
    try {
        Session().Database(alias);
        QFAIL("opening should have failed");
    } catch (const EDatabaseError& error) {
        QVERIFY2(error.Message().contains(expected), qPrintable(error.Message()));
    }
    // Nothing was created and nothing stays registered.
    QCOMPARE(QFile::exists(env.DatabaseFile()), !fileContent.isEmpty());
    // Connections are registered as "pga_db_" plus the alias in upper case. A failed opening must
    // take its entry away again.
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("pga_db_") + alias.toUpper()));
}

void SessionTest::closeDatabasesRemovesConnections() {
    DbTestEnv env;
    env.Exec(QStringLiteral("CREATE TABLE T (A INTEGER)"));
    // Only the name is kept. The QSqlDatabase itself is a temporary that ends with this statement,
    // since Qt wants no copies held when a connection is removed.
    const QString name = Session().Database(QStringLiteral("TESTDB")).connectionName();
    QVERIFY(QSqlDatabase::contains(name));
    Session().CloseDatabases();
    QVERIFY(!QSqlDatabase::contains(name));
    // The next use opens it again.
    QVERIFY(Session().Database(QStringLiteral("TESTDB")).isOpen());
}

QTEST_GUILESS_MAIN(SessionTest)
#include "SessionTest.moc"
