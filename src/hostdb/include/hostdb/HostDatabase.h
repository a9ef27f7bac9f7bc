#pragma once

#include <QSqlDatabase>
#include <QString>
#include <functional>

// The host's side of the tax-year database: the six tables the deduction module works on, a small demo
// data set and large synthetic databases. This is not part of the module; the host, the demo program,
// the tests and the benchmarks use it. Failures raise EDatabaseError with the driver's text.
namespace hostdb {

// Creates the six host tables with their declared fields and their named indexes (physical name
// "<Table>__<Logical>", ID first). The tables must not exist yet.
void CreateSchema(QSqlDatabase& db);

// Fills a fresh schema with three taxpayers:
//  1: a fiscal partner ("J"), payment lines in four categories, a general row with a partner share of 25,
//     a Tot_Pga row whose totals match the lines, and final totals split 75/25;
//  2: no partner ("N"), a few lines, a general row, totals and final totals;
//  3: a row in Belplichtige only.
void SeedDemo(QSqlDatabase& db);

// Writes `taxpayers` taxpayers with `linesPerTaxpayer` payment lines each, plus each one's general row,
// Tot_Pga row (matching the lines) and final-totals rows, in one transaction. On a database without the
// host tables it creates them and builds the indexes after the rows are in; on an existing schema it adds
// taxpayers after the highest ID present.
void GenerateLarge(QSqlDatabase& db, int taxpayers, int linesPerTaxpayer);

// Opens a SQLite file (creating its folder and the file) on a connection of its own, runs `work` on it
// and removes the connection again.
void WithDatabaseFile(const QString& filePath, const std::function<void(QSqlDatabase&)>& work);

// Creates the folder and a SQLite file with the schema and the demo data, unless the file exists
// already. Returns the file's path.
QString CreateDemoDatabaseFile(const QString& filePath);

// A database on a PostgreSQL server, as an alias names it. No password: libpq's password file or
// environment supplies one where the server asks.
struct ServerDatabase {
    QString Host; // a host name or the server's socket folder; empty for libpq's default
    int Port = 0; // 0 for the default
    QString Database;
    QString User; // empty for libpq's default
};

// Opens the server database on a connection of its own, runs `work` on it and removes the connection.
void WithServerDatabase(const ServerDatabase& server, const std::function<void(QSqlDatabase&)>& work);

// Creates the six host tables with their indexes and the demo data in the server database, unless the
// tables are there already; the database itself must exist. Returns whether it created them.
bool CreateDemoServerDatabase(const ServerDatabase& server);

} // namespace hostdb
