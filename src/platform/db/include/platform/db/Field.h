#pragma once

#include "platform/db/Currency.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>

class TDataSet;

// The stored field types of the host's tables.
enum class TFieldType {
    Integer,  // long integer: 32-bit signed
    AutoInc,  // 32-bit signed, assigned by the database, never written
    String,   // alpha(n): at most n characters (a longer text is cut to n); an empty text is stored as null
    Currency, // money: stored as floating point, read and written as Currency
    Date,
};

// A persistent (declared) or calculated field of a dataset. It always speaks for the dataset's current
// record: the row being edited or inserted, the current browse row, or the key buffer in set-key state.
class TField {
public:
    TField(TDataSet& dataSet, QString fieldName, TFieldType type, int size, bool calculated);
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    const QString& FieldName() const { return m_fieldName; }
    TFieldType DataType() const { return m_type; }
    int Size() const { return m_size; }
    bool Calculated() const { return m_calculated; }
    TDataSet& DataSet() const { return m_dataSet; }
    int Index() const; // position among the dataset's fields

    QString DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString& format) { m_displayFormat = format; }
    QString EditMask() const { return m_editMask; }
    void SetEditMask(const QString& mask) { m_editMask = mask; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // Money is right-aligned, everything else left-aligned.
    Qt::Alignment Alignment() const;
    // Width in characters a grid column gives the field by default.
    int DisplayWidth() const;

    // Reading; a null money or integer reads 0, a null text reads empty. Value() is invalid for a null
    // field, else an int, a QString, a double (money) or a QDate.
    QVariant Value() const;
    bool IsNull() const;
    Currency AsCurrency() const;
    qint32 AsInteger() const;
    QString AsString() const;
    QDate AsDate() const;
    // The text shown while not editing (display format, module-wide format settings).
    QString DisplayText() const;
    // The text offered for editing (no thousands separators; dates as "dd-mm-yyyy" in the settings).
    QString EditText() const;

    // Writing: only in edit, insert or set-key state, else EDatabaseError. Calculated fields may also be
    // written while their dataset calculates.
    void SetValue(const QVariant& value);
    void SetAsCurrency(Currency value);
    void SetAsInteger(qint32 value);
    void SetAsString(const QString& value);
    void SetAsDate(const QDate& value);
    // Converts a typed text by the field's type: a text that is no number raises EDatabaseError, a text
    // that is no date EConvertError; an empty text clears the field.
    void SetText(const QString& text);
    void Clear();

    // Runs before a new value is stored (the field already shows it); throwing refuses the value.
    std::function<void(TField&)> OnValidate;

private:
    TDataSet& m_dataSet;
    QString m_fieldName;
    TFieldType m_type;
    int m_size;
    bool m_calculated;
    bool m_readOnly = false;
    QString m_displayFormat;
    QString m_editMask;
};
