#include "ParadoxFile.h"

#include "paradox/Refusal.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iconv.h>
#include <optional>
#include <string>

extern "C" {
#include <paradox.h>
}

namespace paradox {

namespace {

// pxlib counts days from 1 January of year 1; the Julian day number there is this.
constexpr long daysBeforeYearOne = 1721425;

// Text in the files is Windows-1252; pxlib recodes between that and what we hand it.
constexpr const char* ourEncoding = "UTF-8";
constexpr int fileCodePage = 1252;

void boot() {
    static const bool booted = [] {
        PX_boot();
        return true;
    }();
    Q_UNUSED(booted);
}

// Keeps pxlib's first complaint, which says most, instead of letting it print to the terminal.
void keepError(pxdoc_t*, int, const char* message, void* data) {
    auto* kept = static_cast<std::string*>(data);
    if (kept->empty() && message != nullptr) {
        *kept = message;
    }
}

// One pxlib document, closed and freed on every path.
class Document {
public:
    Document() {
        boot();
        m_doc = PX_new3(keepError, nullptr, nullptr, nullptr, &m_error);
        if (m_doc == nullptr) {
            throw Exception(QStringLiteral("pxlib: geen geheugen"));
        }
    }
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    ~Document() {
        if (m_open) {
            PX_close(m_doc);
        }
        PX_delete(m_doc);
    }

    pxdoc_t* Doc() const { return m_doc; }
    void SetOpen() { m_open = true; }
    void Close() {
        if (m_open) {
            PX_close(m_doc);
            m_open = false;
        }
    }
    QString LastError() const { return QString::fromLocal8Bit(m_error.c_str()); }

private:
    std::string m_error;
    pxdoc_t* m_doc = nullptr;
    bool m_open = false;
};

QString typeName(int type) {
    switch (type) {
    case pxfAlpha:
        return QStringLiteral("alpha");
    case pxfDate:
        return QStringLiteral("date");
    case pxfShort:
        return QStringLiteral("short");
    case pxfLong:
        return QStringLiteral("long integer");
    case pxfCurrency:
        return QStringLiteral("currency");
    case pxfNumber:
        return QStringLiteral("number");
    case pxfLogical:
        return QStringLiteral("logical");
    case pxfMemoBLOb:
        return QStringLiteral("memo");
    case pxfBLOb:
        return QStringLiteral("binary");
    case pxfFmtMemoBLOb:
        return QStringLiteral("formatted memo");
    case pxfOLE:
        return QStringLiteral("OLE");
    case pxfGraphic:
        return QStringLiteral("graphic");
    case pxfTime:
        return QStringLiteral("time");
    case pxfTimestamp:
        return QStringLiteral("timestamp");
    case pxfAutoInc:
        return QStringLiteral("autoincrement");
    case pxfBCD:
        return QStringLiteral("BCD");
    case pxfBytes:
        return QStringLiteral("bytes");
    default:
        return QStringLiteral("onbekend type %1").arg(type);
    }
}

bool typeFits(const FieldLayout& field, int type) {
    switch (field.Kind) {
    case FieldKind::LongInteger:
        return type == pxfLong;
    case FieldKind::AutoIncrement:
        return type == pxfAutoInc;
    case FieldKind::Alpha:
        return type == pxfAlpha;
    case FieldKind::Money:
        return type == pxfCurrency || type == pxfNumber;
    case FieldKind::Date:
        return type == pxfDate;
    }
    return false;
}

QString expected(const FieldLayout& field) {
    return field.Kind == FieldKind::Money ? QStringLiteral("money (currency of number)") : KindName(field);
}

// Paradox stores a null as a field of zero bytes.
bool allZero(const char* data, int length) {
    for (int i = 0; i < length; ++i) {
        if (data[i] != 0) {
            return false;
        }
    }
    return true;
}

char pxType(FieldKind kind) {
    switch (kind) {
    case FieldKind::LongInteger:
        return pxfLong;
    case FieldKind::AutoIncrement:
        return pxfAutoInc;
    case FieldKind::Alpha:
        return pxfAlpha;
    case FieldKind::Money:
        return pxfCurrency;
    case FieldKind::Date:
        return pxfDate;
    }
    return pxfAlpha;
}

QByteArray nativePath(const QString& path) {
    return QFile::encodeName(path);
}

} // namespace

std::optional<QByteArray> ToWindows1252(const QString& text) {
    iconv_t cd = iconv_open("CP1252", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        throw Exception(QStringLiteral("iconv kent de tekenset CP1252 niet"));
    }
    QByteArray in = text.toUtf8();
    QByteArray out(in.size() + 1, '\0');
    char* inPtr = in.data();
    size_t inLeft = size_t(in.size());
    char* outPtr = out.data();
    size_t outLeft = size_t(out.size());
    const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (done == size_t(-1) || inLeft != 0) {
        return std::nullopt;
    }
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

std::vector<Row> ReadTableFile(const QString& path, const TableLayout& layout) {
    const QString file = QFileInfo(path).fileName();
    const QFileInfo info(path);
    if (!info.exists()) {
        throw ERefusal(QStringLiteral("%1: het bestand ontbreekt in %2").arg(file, info.absolutePath()));
    }
    if (!info.isFile()) {
        throw ERefusal(QStringLiteral("%1: geen bestand").arg(file));
    }

    Document document;
    pxdoc_t* doc = document.Doc();
    if (PX_open_file(doc, nativePath(path).constData()) < 0) {
        throw ERefusal(QStringLiteral("%1: geen Paradox-tabel (%2)").arg(file, document.LastError()));
    }
    document.SetOpen();
    const pxhead_t* head = doc->px_head;
    if (head->px_filetype != pxfFileTypIndexDB && head->px_filetype != pxfFileTypNonIndexDB) {
        throw ERefusal(QStringLiteral("%1: geen Paradox-tabel maar een indexbestand").arg(file));
    }
    if (head->px_encryption != 0) {
        throw ERefusal(QStringLiteral("%1: de tabel is versleuteld").arg(file));
    }
    // pxlib reads past the end of a cut-off file as if the rest were there: hold the size against the
    // header's blocks first.
    const qint64 needed =
        qint64(head->px_headersize) + qint64(head->px_fileblocks) * qint64(head->px_maxtablesize) * 1024;
    if (info.size() < needed) {
        throw ERefusal(QStringLiteral("%1: het bestand is afgekapt (%2 bytes, de kop vraagt er %3)")
                           .arg(file)
                           .arg(info.size())
                           .arg(needed));
    }

    // Each field of the file must be one of the layout, of its type: a memo or other blob field is refused
    // here, before pxlib could go looking for a blob file.
    const int fieldCount = PX_get_num_fields(doc);
    std::vector<int> fieldOfLayout(layout.Fields.size(), -1);
    std::vector<int> offsets(size_t(std::max(fieldCount, 0)), 0);
    int offset = 0;
    for (int f = 0; f < fieldCount; ++f) {
        const pxfield_t* field = PX_get_field(doc, f);
        const QString name = QString::fromLatin1(field->px_fname);
        offsets[size_t(f)] = offset;
        offset += field->px_flen;
        qsizetype match = -1;
        for (size_t i = 0; i < layout.Fields.size(); ++i) {
            if (name.compare(QLatin1String(layout.Fields[i].Name), Qt::CaseInsensitive) == 0) {
                match = qsizetype(i);
            }
        }
        if (match < 0) {
            throw ERefusal(QStringLiteral("%1: veld %2 (%3) hoort niet bij de tabel %4")
                               .arg(file, name, typeName(field->px_ftype), QLatin1String(layout.Name)));
        }
        const FieldLayout& wanted = layout.Fields[size_t(match)];
        if (fieldOfLayout[size_t(match)] >= 0) {
            throw ERefusal(QStringLiteral("%1: veld %2 staat twee keer in de tabel").arg(file, name));
        }
        if (!typeFits(wanted, field->px_ftype) ||
            (wanted.Kind != FieldKind::Alpha && field->px_flen != FieldLength(wanted))) {
            throw ERefusal(QStringLiteral("%1: veld %2 is van het type %3 (%4 bytes), verwacht %5")
                               .arg(file, name, typeName(field->px_ftype))
                               .arg(field->px_flen)
                               .arg(expected(wanted)));
        }
        fieldOfLayout[size_t(match)] = f;
    }
    for (size_t i = 0; i < layout.Fields.size(); ++i) {
        if (fieldOfLayout[i] < 0) {
            throw ERefusal(QStringLiteral("%1: veld %2 (%3) ontbreekt")
                               .arg(file, QLatin1String(layout.Fields[i].Name), expected(layout.Fields[i])));
        }
    }
    if (offset != PX_get_recordsize(doc)) {
        throw ERefusal(QStringLiteral("%1: de velden beslaan %2 bytes, een rij %3")
                           .arg(file)
                           .arg(offset)
                           .arg(PX_get_recordsize(doc)));
    }

    if (PX_set_targetencoding(doc, ourEncoding) < 0 || PX_set_inputencoding(doc, ourEncoding) < 0) {
        throw ERefusal(QStringLiteral("%1: de tekenset van de tabel (codepagina %2) kan niet gelezen worden")
                           .arg(file)
                           .arg(head->px_doscodepage));
    }

    const int recordCount = PX_get_num_records(doc);
    std::vector<Row> rows;
    rows.reserve(size_t(std::max(recordCount, 0)));
    QByteArray record(PX_get_recordsize(doc), '\0');
    for (int r = 0; r < recordCount; ++r) {
        const QString where = QStringLiteral("rij %1").arg(r + 1);
        if (PX_get_record(doc, r, record.data()) == nullptr) {
            throw ERefusal(
                QStringLiteral("%1: %2 kan niet gelezen worden (%3)").arg(file, where, document.LastError()));
        }
        Row row(layout.Fields.size());
        for (size_t i = 0; i < layout.Fields.size(); ++i) {
            const FieldLayout& wanted = layout.Fields[i];
            const int f = fieldOfLayout[i];
            const pxfield_t* field = PX_get_field(doc, f);
            char* data = record.data() + offsets[size_t(f)];
            const QString fieldName = QLatin1String(wanted.Name);
            if (allZero(data, field->px_flen)) {
                continue; // null
            }
            switch (wanted.Kind) {
            case FieldKind::LongInteger:
            case FieldKind::AutoIncrement: {
                long value = 0;
                if (PX_get_data_long(doc, data, field->px_flen, &value) < 0) {
                    throw ERefusal(
                        QStringLiteral("%1: veld %2 in %3 is geen getal").arg(file, fieldName, where));
                }
                row[i] = int(value);
                break;
            }
            case FieldKind::Money: {
                // The field-level read, which tells a null from 0.
                double value = 0;
                const int read = PX_get_data_double(doc, data, field->px_flen, &value);
                if (read < 0 || !std::isfinite(value)) {
                    throw ERefusal(
                        QStringLiteral("%1: veld %2 in %3 is geen bedrag").arg(file, fieldName, where));
                }
                if (read > 0) {
                    row[i] = value;
                }
                break;
            }
            case FieldKind::Date: {
                long days = 0;
                if (PX_get_data_long(doc, data, field->px_flen, &days) < 0) {
                    throw ERefusal(
                        QStringLiteral("%1: veld %2 in %3 is geen datum").arg(file, fieldName, where));
                }
                int year = 0;
                int month = 0;
                int day = 0;
                PX_SdnToGregorian(days + daysBeforeYearOne, &year, &month, &day);
                const QDate date(year, month, day);
                if (days <= 0 || !date.isValid()) {
                    throw ERefusal(QStringLiteral("%1: veld %2 in %3 is geen geldige datum")
                                       .arg(file, fieldName, where));
                }
                row[i] = date;
                break;
            }
            case FieldKind::Alpha: {
                char* text = nullptr;
                const int read = PX_get_data_alpha(doc, data, field->px_flen, &text);
                const QString value = text != nullptr ? QString::fromUtf8(text) : QString();
                if (text != nullptr) {
                    doc->free(doc, text);
                }
                if (read <= 0 || text == nullptr) {
                    throw ERefusal(QStringLiteral("%1: veld %2 in %3 is geen tekst in codepagina %4")
                                       .arg(file, fieldName, where)
                                       .arg(head->px_doscodepage));
                }
                if (value.size() > wanted.Size) {
                    throw ERefusal(QStringLiteral("%1: veld %2 in %3 heeft %4 tekens, er passen er %5")
                                       .arg(file, fieldName, where)
                                       .arg(value.size())
                                       .arg(wanted.Size));
                }
                if (!value.isEmpty()) {
                    row[i] = value;
                }
                break;
            }
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void WriteTableFile(const QString& path, const TableLayout& layout, const std::vector<Row>& rows) {
    const QString table = QLatin1String(layout.Name);

    // Every value is checked before the file is made, so a refusal leaves no file behind.
    std::vector<std::vector<QByteArray>> texts(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        texts[r].resize(layout.Fields.size());
        for (size_t i = 0; i < layout.Fields.size(); ++i) {
            const FieldLayout& field = layout.Fields[i];
            const QVariant& value = rows[r][i];
            if (field.Kind != FieldKind::Alpha || !value.isValid()) {
                continue;
            }
            const QString text = value.toString();
            const std::optional<QByteArray> encoded = ToWindows1252(text);
            if (!encoded) {
                throw ERefusal(
                    QStringLiteral("%1: veld %2 in rij %3 (\"%4\") heeft tekens die Windows-1252 niet "
                                   "kent")
                        .arg(table, QLatin1String(field.Name))
                        .arg(r + 1)
                        .arg(text));
            }
            if (encoded->size() > field.Size) {
                throw ERefusal(QStringLiteral("%1: veld %2 in rij %3 heeft %4 tekens, er passen er %5")
                                   .arg(table, QLatin1String(field.Name))
                                   .arg(r + 1)
                                   .arg(encoded->size())
                                   .arg(field.Size));
            }
            texts[r][i] = text.toUtf8();
        }
    }

    Document document;
    pxdoc_t* doc = document.Doc();
    const int fieldCount = int(layout.Fields.size());
    // pxlib takes the field list over and frees it with the document.
    auto* fields =
        static_cast<pxfield_t*>(doc->malloc(doc, sizeof(pxfield_t) * size_t(fieldCount), "fields"));
    if (fields == nullptr) {
        throw Exception(QStringLiteral("pxlib: geen geheugen"));
    }
    for (int i = 0; i < fieldCount; ++i) {
        const FieldLayout& field = layout.Fields[size_t(i)];
        fields[i].px_fname = PX_strdup(doc, field.Name);
        fields[i].px_ftype = pxType(field.Kind);
        fields[i].px_flen = FieldLength(field);
        fields[i].px_fdc = 0;
    }
    if (PX_create_file(doc, fields, fieldCount, nativePath(path).constData(), pxfFileTypNonIndexDB) < 0) {
        throw Exception(
            QStringLiteral("%1: kan niet geschreven worden (%2)").arg(path, document.LastError()));
    }
    document.SetOpen();
    // Both directions: without them pxlib stores the UTF-8 bytes as they are.
    if (PX_set_value(doc, "codepage", float(fileCodePage)) < 0 ||
        PX_set_inputencoding(doc, ourEncoding) < 0 || PX_set_targetencoding(doc, ourEncoding) < 0) {
        throw Exception(QStringLiteral("%1: pxlib kan niet naar Windows-1252 omzetten (%2)")
                            .arg(path, document.LastError()));
    }
    const QByteArray tableName = table.toLatin1();
    PX_set_parameter(doc, "tablename", tableName.constData());

    // The engine assigns the next key after the highest one; pxlib writes the header with each record.
    for (size_t i = 0; i < layout.Fields.size(); ++i) {
        if (layout.Fields[i].Kind == FieldKind::AutoIncrement) {
            for (const Row& row : rows) {
                if (row[i].isValid()) {
                    doc->px_head->px_autoinc = std::max(doc->px_head->px_autoinc, row[i].toInt());
                }
            }
        }
    }

    QByteArray record(PX_get_recordsize(doc), '\0');
    for (size_t r = 0; r < rows.size(); ++r) {
        record.fill('\0');
        int offset = 0;
        for (size_t i = 0; i < layout.Fields.size(); ++i) {
            const FieldLayout& field = layout.Fields[i];
            const int length = FieldLength(field);
            char* data = record.data() + offset;
            offset += length;
            const QVariant& value = rows[r][i];
            if (!value.isValid() || value.isNull()) {
                continue; // zero bytes: null
            }
            switch (field.Kind) {
            case FieldKind::LongInteger:
            case FieldKind::AutoIncrement:
                PX_put_data_long(doc, data, length, value.toInt());
                break;
            case FieldKind::Money:
                PX_put_data_double(doc, data, length, value.toDouble());
                break;
            case FieldKind::Date: {
                const QDate date = value.toDate();
                PX_put_data_long(
                    doc, data, length,
                    int(PX_GregorianToSdn(date.year(), date.month(), date.day()) - daysBeforeYearOne));
                break;
            }
            case FieldKind::Alpha:
                // Paradox keeps an empty text as null.
                if (!texts[r][i].isEmpty()) {
                    PX_put_data_alpha(doc, data, length, texts[r][i].data());
                }
                break;
            }
        }
        if (PX_put_record(doc, record.data()) < 0) {
            throw Exception(QStringLiteral("%1: rij %2 kan niet geschreven worden (%3)")
                                .arg(path)
                                .arg(r + 1)
                                .arg(document.LastError()));
        }
    }
    document.Close();
}

} // namespace paradox
