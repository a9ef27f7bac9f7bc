#pragma once

#include "paradox/HostTables.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

// Paradox table files of the host tables, read and written through pxlib. A row holds one value per field
// of the table's layout, in its order: int for long integers and autoincrement, QString for alpha,
// double for money, QDate for dates, and an invalid QVariant for null.
namespace paradox {

using Row = std::vector<QVariant>;

// Reads every row of the file as the layout's fields. Raises ERefusal, naming the file and the field where
// there is one, for a file that is missing, truncated, no Paradox table, encrypted, has a field of another
// type or one the layout lacks, lacks one of the layout, or holds a value that does not fit its field.
std::vector<Row> ReadTableFile(const QString& path, const TableLayout& layout);

// Writes the rows as a new Paradox table file at path (which must not exist), text in Windows-1252.
// Raises ERefusal, naming the table and the field, for a value the file cannot hold (text too long or not
// in Windows-1252), and Exception when the file cannot be written.
void WriteTableFile(const QString& path, const TableLayout& layout, const std::vector<Row>& rows);

// The text in Windows-1252, or nothing when a character has no place there.
std::optional<QByteArray> ToWindows1252(const QString& text);

} // namespace paradox
