#pragma once

#include "hostdb/HostTables.h"

#include <QString>

// The six host tables as their Paradox files hold them: the host's own layout, each field with the
// Paradox type of its kind (money as currency in the files we write, number accepted as well; alpha text
// in Windows-1252, empty text as null).
namespace paradox {

using hostdb::FieldKind;
using hostdb::FieldLayout;
using hostdb::HasAutoIncrement;
using hostdb::HostTables;
using hostdb::TableLayout;

// The table's file name: its name and ".db".
QString FileName(const TableLayout& table);

// The bytes a field takes in a record.
int FieldLength(const FieldLayout& field);

// How a field's type reads in a message ("alpha(30)", "long integer", ...).
QString KindName(const FieldLayout& field);

} // namespace paradox
