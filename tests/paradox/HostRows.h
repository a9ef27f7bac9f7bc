#pragma once

#include "fixtures/TestWorld.h"

#include <QStringList>

// The six host tables of a world's database read back through its own connection: every declared field
// (never a server's surrogate key), each row as its values joined by "|" with "null" for a null, the rows
// of a table sorted, behind the table's name and a ':'.
QStringList HostRows(TestWorld& world);

// Makes the host tables and fills them with the demo data and with rows that test the files' limits:
// accented names in Windows-1252, nulls in every kind of field, negative and fractional amounts, dates
// far apart.
void MakeHostData(TestWorld& world);
