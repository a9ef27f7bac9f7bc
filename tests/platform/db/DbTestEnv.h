#pragma once

#include "platform/db/Table.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

// A fresh folder per test case with one database, an aliases file that names it, VAQ_ALIASES pointing
// there, and a plain QtSql connection of the test's own for setting up and checking rows behind the
// engine's back. The database is a SQLite file in the folder; with PGA_TEST_DRIVER=QPSQL it is a new
// database on the PostgreSQL server that PGA_PG_HOST, PGA_PG_PORT and PGA_PG_USER name (scripts/test
// starts one), dropped again at the end.
class DbTestEnv {
public:
    static constexpr const char* Alias = "TESTDB";

    // The Qt driver the tests run on: QSQLITE unless PGA_TEST_DRIVER names another.
    static QString Driver();
    static bool OnPostgres();
    // The server's settings as aliases-file lines (Driver, Host, Port, User), for a test that writes an
    // alias of its own; fails the test when no server is named.
    static QString ServerAliasLines();
    // The database on the server, for a test's second plain connection.
    QString ServerDatabase() const { return m_serverDatabase; }

    DbTestEnv();
    ~DbTestEnv();
    DbTestEnv(const DbTestEnv&) = delete;
    DbTestEnv& operator=(const DbTestEnv&) = delete;

    QString Folder() const { return m_dir.path(); }
    QString DatabaseFile() const { return m_dir.filePath(QStringLiteral("TESTDB.sqlite")); }
    QString AliasesFile() const { return m_dir.filePath(QStringLiteral("Aliases.ini")); }

    // The test's own connection to the database file (created on first use).
    QSqlDatabase& Plain();
    // Runs statements on the test's own connection; fails the test on an error.
    void Exec(const QString& sql, const QVariantList& values = {});
    QVariant Scalar(const QString& sql, const QVariantList& values = {});

    // The small tables most tests use: a taxpayer table with an integer primary key, payment lines without
    // a primary key (as on the host) with a named index on ID, and a totals table.
    void CreateStandardTables();

    // Datasets over the standard tables with the declared fields of the host's layout (not opened).
    static std::unique_ptr<TTable> Taxpayers();
    static std::unique_ptr<TTable> PaymentLines();
    static std::unique_ptr<TTable> Totals();

    // Adds a taxpayer and payment lines (category, amount) through the test's own connection.
    void AddTaxpayer(int id, const QString& name);
    // After taxpayers added with their own keys other than through AddTaxpayer: the next key the database
    // assigns follows the highest (SQLite does so by itself).
    void TaxpayerKeysGiven();
    void AddLine(int id, const QString& category, double amount, const QString& description = QString());

    // Writes the aliases file with the given INI text.
    void WriteAliases(const QString& text);

    // The column type money has in this database's tables.
    static QString MoneyType();
    // A text that joins the values of a column over the rows ("group_concat").
    static QString JoinedText(const QString& expression);
    // How the database prints a money column that holds the amount SQLite prints as `sqliteText`
    // ("55.0" there, "55.0000" in the server's exact type).
    static QString MoneyText(const QString& sqliteText);
    // A name as the catalog holds it when a table or column is made with it unquoted (the server folds it
    // to lower case).
    static QString StoredName(const QString& name);
    // The driver's words for a statement naming a column the table does not have.
    static QString NoSuchColumn();
    // The driver's words for a value refused by a NOT NULL column.
    static QString NotNullRefusal();
    // Makes the database refuse each of the events ("INSERT", "UPDATE") on the table where the condition
    // holds for the new row, with the message; named so that DropRefusal(name) takes it away again.
    void RefuseWrites(const QString& name, const QString& table, const QStringList& events,
                      const QString& condition, const QString& message);
    void DropRefusal(const QString& name, const QString& table);

private:
    QTemporaryDir m_dir;
    QString m_connectionName;
    QSqlDatabase m_plain;
    QByteArray m_oldAliases;
    QString m_serverDatabase; // on a server only
};
