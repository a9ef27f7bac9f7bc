#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

// Paradox table files written and read with pxlib itself, beside the code under test: the files an old
// host would hand over, and a second reader for the files the tool writes.

// pxlib's field type codes, so that a test need not include pxlib's header.
enum class PxType {
    Alpha = 0x01,
    Date = 0x02,
    Short = 0x03,
    Long = 0x04,
    Currency = 0x05,
    Number = 0x06,
    Logical = 0x09,
    Memo = 0x0C,
    AutoInc = 0x16
};

struct PxField {
    QByteArray Name;
    PxType Type;
    int Length; // bytes: alpha its size, long and date 4, currency and number 8
};

struct PxTable {
    QList<PxField> Fields;
    // One value per field: an invalid QVariant is null (the field's bytes left zero); an int, a double or a
    // QDate as the type says (a date given as an int is the stored day number itself); alpha as a QString
    // (recoded by pxlib from UTF-8 into the code page) or as a QByteArray (stored as it is, for bytes no
    // code page allows).
    QList<QVariantList> Records;
    int CodePage = 1252;
};

// Writes the table as a new file; a file that cannot be written stops the test.
void WritePxFile(const QString& path, const PxTable& table);

// The six host tables as the old host declares them, with these records.
PxTable HostPxTable(const QString& table, const QList<QVariantList>& records);

// What pxlib's own reader finds in one field of one record (0 for the first): an invalid QVariant for
// null, else an int (long, autoincrement), a double (currency, number), a QDate or, for alpha, the text
// recoded to UTF-8 from the file's code page.
QVariant PxReadField(const QString& path, int record, const QByteArray& field);
// The bytes of an alpha field as the file holds them, up to the first zero byte.
QByteArray PxRawAlpha(const QString& path, int record, const QByteArray& field);
// The code page the file's header names.
int PxCodePage(const QString& path);
// The header's autoincrement counter: the key the engine assigned last.
int PxAutoIncrement(const QString& path);
