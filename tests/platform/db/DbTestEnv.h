#pragma once

#include "platform/db/Table.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

// A fresh folder per test case with one SQLite database, an aliases file that names it, VAQ_ALIASES
// pointing there, and a plain QtSql connection of the test's own for setting up and checking rows
// behind the engine's back.
class DbTestEnv {
public:
    static constexpr const char* Alias = "TESTDB";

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
    void AddLine(int id, const QString& category, double amount, const QString& description = QString());

    // Writes the aliases file with the given INI text.
    void WriteAliases(const QString& text);

private:
    QTemporaryDir m_dir;
    QString m_connectionName;
    QSqlDatabase m_plain;
    QByteArray m_oldAliases;
};
