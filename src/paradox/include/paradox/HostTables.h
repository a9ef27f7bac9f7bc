#pragma once

#include <QString>
#include <vector>

// The six host tables as their Paradox files hold them: the fields in the order the old host declared
// them, with the field type that each one has there.
namespace paradox {

enum class FieldKind {
    LongInteger,   // 32-bit signed
    AutoIncrement, // 32-bit signed, assigned by the engine; the key of its table
    Alpha,         // text of at most Size characters in Windows-1252; empty text is null
    Money,         // floating point amount; currency in the files we write, number accepted as well
    Date,          // calendar date
};

struct FieldLayout {
    const char* Name;
    FieldKind Kind;
    int Size = 0; // alpha only
};

struct TableLayout {
    const char* Name; // the table's name, and its file's name without ".db"
    std::vector<FieldLayout> Fields;

    QString FileName() const { return QLatin1String(Name) + QLatin1String(".db"); }
    bool HasAutoIncrement() const;
};

// In the order an import fills them and an export writes them.
const std::vector<TableLayout>& HostTables();

// The bytes a field takes in a record.
int FieldLength(const FieldLayout& field);

// How a field's type reads in a message ("alpha(30)", "long integer", ...).
QString KindName(const FieldLayout& field);

} // namespace paradox
