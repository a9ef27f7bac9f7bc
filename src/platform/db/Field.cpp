#include "platform/db/Field.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSetImpl.h"
#include "platform/sys/Exception.h"
#include "platform/sys/FormatSettings.h"

#include <cmath>
#include <limits>
#include <optional>

// How values are stored, whatever the database: integers as integers, alpha as text (null when empty),
// money as floating point (as exact decimal text where the cursor's database has an exact type), dates as ISO
// text "YYYY-MM-DD".

namespace {

// Shared by storedDate and SetAsDate, so that what one writes the other can read, whatever the
// format settings say.
const QString isoDate = QStringLiteral("yyyy-MM-dd");

// Takes a real date or text. Only the first ten characters count, so "2024-03-05T10:30:00" gives 5
// March 2024; text that does not match gives an invalid date, not an exception.
QDate storedDate(const QVariant& stored) {
    if (stored.isNull()) {
        return QDate();
    }
    if (stored.metaType().id() == QMetaType::QDate) {
        return stored.toDate();
    }
    const QString text = stored.toString();
    return QDate::fromString(text.left(10), isoDate);
}

// Chooses the conversion by the type the driver delivered, not by the field's type: integers are
// whole amounts, text is tried as exact decimals, and the rest goes through a double. Null counts
// as zero.
Currency storedCurrency(const QVariant& stored) {
    if (stored.isNull()) {
        return Currency();
    }
    switch (stored.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return Currency::FromWhole(stored.toLongLong());
    case QMetaType::QString:
        // An exact numeric type comes as its decimal digits: read without a binary fraction in between.
        if (const std::optional<Currency> exact = Currency::FromDecimalText(stored.toString())) {
            return *exact;
        }
        return Currency::FromDouble(stored.toDouble());
    default:
        return Currency::FromDouble(stored.toDouble());
    }
}

// Scales the number and rounds it to the nearest unit of Currency, halves away from zero. Returns
// false and leaves out untouched when the result is infinite, not a number, or too large for
// qint64; the test must precede the cast, which is undefined for such values.
bool currencyFromNumber(long double number, Currency& out) {
    const long double scaled = std::round(number * Currency::Scale);
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2233720368547758e18L) {
        return false;
    }
    out = Currency::FromScaled(static_cast<qint64>(scaled));
    return true;
}

// Text as a money amount: a number that fits the currency's range.
std::optional<Currency> parseCurrency(const QString& text) {
    long double number = 0;
    Currency value;
    if (!TryParseNumber(text, number) || !currencyFromNumber(number, value)) {
        return std::nullopt;
    }
    return value;
}

qint32 parseInteger(const QString& text) {
    bool ok = false;
    const qint32 value = text.trimmed().toInt(&ok);
    if (!ok) {
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
    return value;
}

QDate parseDate(const QString& text) {
    QDate date;
    if (!TryParseDate(text, date)) {
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    }
    return date;
}

// A whole number an integer field cannot hold.
bool outsideInteger(long double whole) {
    return whole < std::numeric_limits<qint32>::min() || whole > std::numeric_limits<qint32>::max();
}

// What SetValue raises for a number the field cannot hold, and for a field that takes no number.
template <class Number> ERangeError invalidNumber(Number number, const TField& field) {
    return ERangeError(
        QStringLiteral("%1 is not a valid value for field '%2'").arg(number).arg(field.FieldName()));
}

EConvertError noNumber(const TField& field) {
    return EConvertError(QStringLiteral("Field '%1' cannot take a number").arg(field.FieldName()));
}

// SetValue with a whole number of any integer type.
void setWholeNumber(TField& field, const QVariant& value) {
    switch (field.DataType()) {
    case TFieldType::Currency:
        field.SetAsCurrency(Currency::FromWhole(value.toLongLong()));
        return;
    case TFieldType::String:
        field.SetAsString(value.toString());
        return;
    case TFieldType::Date:
        throw noNumber(field);
    case TFieldType::Integer:
    case TFieldType::AutoInc:
        break;
    }
    const qlonglong number = value.toLongLong();
    if (outsideInteger(number)) {
        throw invalidNumber(number, field);
    }
    field.SetAsInteger(qint32(number));
}

// SetValue with a floating-point number.
void setRealNumber(TField& field, double number) {
    switch (field.DataType()) {
    case TFieldType::Currency: {
        Currency amount;
        if (!currencyFromNumber(number, amount)) {
            throw invalidNumber(number, field);
        }
        field.SetAsCurrency(amount);
        return;
    }
    case TFieldType::String:
        field.SetAsString(FormatGeneral(number));
        return;
    case TFieldType::Date:
        throw noNumber(field);
    case TFieldType::Integer:
    case TFieldType::AutoInc:
        break;
    }
    const double whole = std::round(number);
    if (outsideInteger(whole)) {
        throw invalidNumber(number, field);
    }
    field.SetAsInteger(qint32(whole));
}

} // namespace

TField::TField(TDataSet& dataSet, QString fieldName, TFieldType type, int size, bool calculated)
    : m_dataSet(dataSet), m_fieldName(std::move(fieldName)), m_type(type), m_size(size),
      m_calculated(calculated) {}

// Searches the dataset's field list by identity, so the result follows the list's present order;
// -1 when the field is not in it.
int TField::Index() const {
    const auto& fields = m_dataSet.Fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].get() == this) {
            return int(i);
        }
    }
    return -1;
}

Qt::Alignment TField::Alignment() const {
    return (m_type == TFieldType::Currency ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

int TField::DisplayWidth() const {
    switch (m_type) {
    case TFieldType::String:
        // A string field without a positive size gets a width of 20.
        return m_size > 0 ? m_size : 20;
    case TFieldType::Integer:
    case TFieldType::AutoInc:
        return 10;
    case TFieldType::Currency:
        return 15;
    case TFieldType::Date:
        return 10;
    }
    return 10;
}

// ---- reading ----

QVariant TField::Value() const {
    // The result has the field's own type whatever the driver delivered: qint32, text, double or
    // QDate, and an invalid variant for null. Money leaves as a double here; AsCurrency keeps it
    // as Currency.
    const QVariant stored = m_dataSet.impl().Read(*this);
    if (stored.isNull()) {
        return QVariant();
    }
    switch (m_type) {
    case TFieldType::Integer:
    case TFieldType::AutoInc:
        return QVariant(qint32(stored.toLongLong()));
    case TFieldType::String:
        return QVariant(stored.toString());
    case TFieldType::Currency:
        return QVariant(storedCurrency(stored).ToDouble());
    case TFieldType::Date:
        return QVariant(storedDate(stored));
    }
    return stored;
}

// Needed to tell null from a stored zero, because AsCurrency and AsInteger return zero for both.
bool TField::IsNull() const {
    return m_dataSet.impl().Read(*this).isNull();
}

Currency TField::AsCurrency() const {
    const QVariant stored = m_dataSet.impl().Read(*this);
    if (stored.isNull()) {
        return Currency();
    }
    switch (m_type) {
    case TFieldType::Integer:
    case TFieldType::AutoInc:
        return Currency::FromWhole(stored.toLongLong());
    case TFieldType::Currency:
        return storedCurrency(stored);
    case TFieldType::String:
        if (const std::optional<Currency> value = parseCurrency(stored.toString())) {
            return *value;
        }
        throw EConvertError(
            QStringLiteral("'%1' is not a valid floating point value").arg(stored.toString()));
    case TFieldType::Date:
        break;
    }
    throw EDatabaseError(QStringLiteral("Field '%1' cannot be read as a currency value").arg(m_fieldName));
}

qint32 TField::AsInteger() const {
    const QVariant stored = m_dataSet.impl().Read(*this);
    if (stored.isNull()) {
        return 0;
    }
    switch (m_type) {
    case TFieldType::Integer:
    case TFieldType::AutoInc:
        return qint32(stored.toLongLong());
    case TFieldType::Currency: {
        const long double whole = std::round(storedCurrency(stored).ToExtended());
        if (outsideInteger(whole)) {
            throw ERangeError(
                QStringLiteral("Value of field '%1' is out of the integer range").arg(m_fieldName));
        }
        return qint32(whole);
    }
    case TFieldType::String:
        return parseInteger(stored.toString());
    case TFieldType::Date:
        break;
    }
    throw EDatabaseError(QStringLiteral("Field '%1' cannot be read as an integer").arg(m_fieldName));
}

// Ignores m_displayFormat, which only DisplayText applies; dates follow the short date format of
// the settings.
QString TField::AsString() const {
    const QVariant stored = m_dataSet.impl().Read(*this);
    if (stored.isNull()) {
        return QString();
    }
    switch (m_type) {
    case TFieldType::Integer:
    case TFieldType::AutoInc:
        return QString::number(stored.toLongLong());
    case TFieldType::String:
        return stored.toString();
    case TFieldType::Currency:
        return FormatGeneral(storedCurrency(stored).ToExtended());
    case TFieldType::Date:
        return FormatDate(FormatSettings().ShortDateFormat, storedDate(stored));
    }
    return stored.toString();
}

QDate TField::AsDate() const {
    const QVariant stored = m_dataSet.impl().Read(*this);
    if (stored.isNull()) {
        return QDate();
    }
    switch (m_type) {
    case TFieldType::Date:
        return storedDate(stored);
    case TFieldType::String:
        return parseDate(stored.toString());
    default:
        break;
    }
    throw EDatabaseError(QStringLiteral("Field '%1' cannot be read as a date").arg(m_fieldName));
}

QString TField::DisplayText() const {
    if (m_displayFormat.isEmpty()) {
        return AsString();
    }
    const QVariant stored = m_dataSet.impl().Read(*this);
    if (stored.isNull()) {
        return QString();
    }
    switch (m_type) {
    case TFieldType::Integer:
    case TFieldType::AutoInc:
        return FormatFloat(m_displayFormat, stored.toLongLong());
    case TFieldType::Currency:
        return FormatFloat(m_displayFormat, storedCurrency(stored).ToExtended());
    case TFieldType::Date:
        return FormatDate(m_displayFormat, storedDate(stored));
    case TFieldType::String:
        return stored.toString();
    }
    return stored.toString();
}

// Leaves m_displayFormat out, so the text for editing carries none of its decoration.
QString TField::EditText() const {
    const QVariant stored = m_dataSet.impl().Read(*this);
    if (stored.isNull()) {
        return QString();
    }
    switch (m_type) {
    case TFieldType::Currency:
        return FormatGeneral(storedCurrency(stored).ToExtended());
    case TFieldType::Date:
        // The pattern is fixed and follows neither the settings nor the display format. Where this
        // text is handed back to SetText, TryParseDate has to accept the same order of day and
        // month.
        return FormatDate(QStringLiteral("dd/mm/yyyy"), storedDate(stored));
    default:
        return AsString();
    }
}

// ---- writing ----

void TField::SetValue(const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        Clear();
        return;
    }
    if (value.metaType() == QMetaType::fromType<Currency>()) {
        SetAsCurrency(value.value<Currency>());
        return;
    }
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        SetAsDate(value.toDate());
        return;
    case QMetaType::QString:
        if (m_type == TFieldType::String) {
            SetAsString(value.toString());
        } else {
            SetText(value.toString());
        }
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        setWholeNumber(*this, value);
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        setRealNumber(*this, value.toDouble());
        return;
    default:
        SetText(value.toString());
    }
}

void TField::SetAsCurrency(Currency value) {
    switch (m_type) {
    case TFieldType::Currency:
        m_dataSet.impl().Write(*this, m_dataSet.impl().StoredMoney(value));
        return;
    case TFieldType::Integer:
    case TFieldType::AutoInc: {
        const long double whole = std::round(value.ToExtended());
        if (outsideInteger(whole)) {
            throw ERangeError(
                QStringLiteral("Value is out of the integer range of field '%1'").arg(m_fieldName));
        }
        m_dataSet.impl().Write(*this, QVariant(qlonglong(whole)));
        return;
    }
    case TFieldType::String:
        SetAsString(FormatGeneral(value.ToExtended()));
        return;
    case TFieldType::Date:
        break;
    }
    throw EDatabaseError(QStringLiteral("Field '%1' cannot take a currency value").arg(m_fieldName));
}

void TField::SetAsInteger(qint32 value) {
    switch (m_type) {
    case TFieldType::Integer:
    case TFieldType::AutoInc:
        m_dataSet.impl().Write(*this, QVariant(qlonglong(value)));
        return;
    case TFieldType::Currency:
        // Goes through SetAsCurrency so that the amount gets the cursor's form of money instead of
        // being stored as an integer.
        SetAsCurrency(Currency::FromWhole(value));
        return;
    case TFieldType::String:
        SetAsString(QString::number(value));
        return;
    case TFieldType::Date:
        break;
    }
    throw EDatabaseError(QStringLiteral("Field '%1' cannot take an integer").arg(m_fieldName));
}

// For a string field of size 3, "ABCDE" is stored as "ABC"; a size of 0 sets no limit. Other field
// types pass the text to SetText, which sends string fields back here; the two tests are exact
// opposites, so the calls cannot go round in circles.
void TField::SetAsString(const QString& value) {
    if (m_type != TFieldType::String) {
        SetText(value);
        return;
    }
    // An empty string is stored as null, so IsNull is true afterwards.
    if (value.isEmpty()) {
        Clear();
        return;
    }
    // Longer text is cut to the field's size, as alpha fields always did.
    m_dataSet.impl().Write(*this, QVariant(m_size > 0 ? value.left(m_size) : value));
}

void TField::SetAsDate(const QDate& value) {
    // Tested before the field type, so an invalid date clears even a field that would refuse a
    // valid one.
    if (!value.isValid()) {
        Clear();
        return;
    }
    switch (m_type) {
    case TFieldType::Date:
        // Written as text such as "2024-03-05", not as a QDate; with four-digit years this form
        // sorts in date order.
        m_dataSet.impl().Write(*this, QVariant(value.toString(isoDate)));
        return;
    case TFieldType::String:
        // A string field gets the date in the settings' short format, and AsDate later has to
        // parse that text again.
        SetAsString(FormatDate(FormatSettings().ShortDateFormat, value));
        return;
    default:
        break;
    }
    throw EDatabaseError(QStringLiteral("Field '%1' cannot take a date").arg(m_fieldName));
}

void TField::SetText(const QString& text) {
    if (m_type == TFieldType::String) {
        SetAsString(text);
        return;
    }
    if (text.trimmed().isEmpty()) {
        Clear();
        return;
    }
    switch (m_type) {
    case TFieldType::Integer:
    case TFieldType::AutoInc:
        SetAsInteger(parseInteger(text));
        return;
    case TFieldType::Currency: {
        const std::optional<Currency> value = parseCurrency(text);
        if (!value) {
            throw EDatabaseError(
                QStringLiteral("'%1' is not a valid value for field '%2'").arg(text, m_fieldName));
        }
        SetAsCurrency(*value);
        return;
    }
    case TFieldType::Date:
        SetAsDate(parseDate(text));
        return;
    case TFieldType::String:
        break;
    }
}

// The common end for empty input of all kinds: a null variant, an empty string, blank text or an
// invalid date. Null is stored the same way for every field type.
void TField::Clear() {
    m_dataSet.impl().Write(*this, QVariant());
}
