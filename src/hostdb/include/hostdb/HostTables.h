#pragma once

#include <QVariant>
#include <vector>

// The six host tables as the module declares them: their fields in declared order, each field's type,
// and the named index of each table that has one. The schema, the demo data and the table-file tool
// are all built from this one description.
namespace hostdb {

enum class FieldKind {
    LongInteger,   // 32-bit signed
    AutoIncrement, // 32-bit signed, assigned on insert; the key of its table
    Alpha,         // text of at most Size characters
    Money,         // an amount in cents
    Date,          // a calendar date
};

struct FieldLayout {
    const char* Name;
    FieldKind Kind;
    int Size = 0; // alpha only
};

struct TableLayout {
    const char* Name; // also the table file's name without ".db"
    std::vector<FieldLayout> Fields;
    const char* LogicalIndex = nullptr; // nullptr: the primary key is the table's only index
    std::vector<const char*> IndexFields;
};

// Belplichtige first: the other tables refer to its ID.
const std::vector<TableLayout>& HostTables();

bool HasAutoIncrement(const TableLayout& table);

// A null of the field's kind: one that still tells the driver its type.
QVariant TypedNull(FieldKind kind);

} // namespace hostdb
