#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

// Moves the six host tables between the database of an alias (SQLite or PostgreSQL) and a folder of
// Paradox table files, one file per table (Belplichtige.db, Pga_Alimentatie.db, ...), text in
// Windows-1252. A refusal (ERefusal, paradox/Refusal.h) names the file or table and the field, and leaves
// the database and the folder as they were.
namespace paradox {

// Reads all six files of the folder, then writes their rows into the alias's database in one transaction.
// A database without the host tables gets them first (a SQLite file that is not there is made, and taken
// away again when the import fails). A table that already holds rows is refused unless `replace`, which
// empties the six tables first. Says on `out` how many rows each file gave.
void ImportTables(const QString& alias, const QString& folder, bool replace, QTextStream& out);

// Writes the six tables of the alias's database as Paradox files into the folder (made when missing).
// Files of those names already there are refused unless `replace`. Says on `out` how many rows each file
// got.
void ExportTables(const QString& alias, const QString& folder, bool replace, QTextStream& out);

// The command line "import ALIAS DIR [--replace]" or "export ALIAS DIR [--replace]": runs it, says what it
// did on `out` and why not on `err`, and returns the exit status (0 done, 1 refused or failed, 2 not
// understood).
int RunTool(const QStringList& arguments, QTextStream& out, QTextStream& err);

} // namespace paradox
