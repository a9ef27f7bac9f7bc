#include "ParadoxFiles.h"

#include <QDate>
#include <QFile>
#include <QTest>
#include <cstring>
#include <string>

extern "C" {
#include <paradox.h>
}

namespace {

constexpr long daysBeforeYearOne = 1721425;

void quiet(pxdoc_t*, int, const char* message, void* data) {
    *static_cast<std::string*>(data) = message;
}

struct Opened {
    std::string error;
    pxdoc_t* doc = nullptr;

    explicit Opened(const QString& path) {
        PX_boot();
        doc = PX_new3(quiet, nullptr, nullptr, nullptr, &error);
        if (PX_open_file(doc, QFile::encodeName(path).constData()) < 0) {
            qFatal("pxlib cannot open %s: %s", qPrintable(path), error.c_str());
        }
    }
    ~Opened() {
        PX_close(doc);
        PX_delete(doc);
    }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;

    // The record's bytes and where the field starts in them.
    std::pair<QByteArray, int> Field(int record, const QByteArray& name, pxfield_t** found) {
        QByteArray data(PX_get_recordsize(doc), '\0');
        if (PX_get_record(doc, record, data.data()) == nullptr) {
            qFatal("pxlib cannot read record %d: %s", record, error.c_str());
        }
        int offset = 0;
        for (int f = 0; f < PX_get_num_fields(doc); ++f) {
            pxfield_t* field = PX_get_field(doc, f);
            if (name == field->px_fname) {
                *found = field;
                return {data, offset};
            }
            offset += field->px_flen;
        }
        qFatal("no field %s", name.constData());
    }
};

bool allZero(const char* data, int length) {
    for (int i = 0; i < length; ++i) {
        if (data[i] != 0) {
            return false;
        }
    }
    return true;
}

} // namespace

void WritePxFile(const QString& path, const PxTable& table) {
    PX_boot();
    std::string error;
    pxdoc_t* doc = PX_new3(quiet, nullptr, nullptr, nullptr, &error);
    auto* fields =
        static_cast<pxfield_t*>(doc->malloc(doc, sizeof(pxfield_t) * size_t(table.Fields.size()), "f"));
    for (qsizetype i = 0; i < table.Fields.size(); ++i) {
        fields[i].px_fname = PX_strdup(doc, table.Fields[i].Name.constData());
        fields[i].px_ftype = char(table.Fields[i].Type);
        fields[i].px_flen = table.Fields[i].Length;
        fields[i].px_fdc = 0;
    }
    QFile::remove(path);
    if (PX_create_file(doc, fields, int(table.Fields.size()), QFile::encodeName(path).constData(),
                       pxfFileTypNonIndexDB) < 0) {
        qFatal("pxlib cannot create %s: %s", qPrintable(path), error.c_str());
    }
    PX_set_value(doc, "codepage", float(table.CodePage));
    if (PX_set_inputencoding(doc, "UTF-8") < 0 || PX_set_targetencoding(doc, "UTF-8") < 0) {
        qFatal("pxlib cannot recode: %s", error.c_str());
    }
    QByteArray record(PX_get_recordsize(doc), '\0');
    for (const QVariantList& values : table.Records) {
        record.fill('\0');
        int offset = 0;
        for (qsizetype i = 0; i < table.Fields.size(); ++i) {
            const PxField& field = table.Fields[i];
            char* data = record.data() + offset;
            offset += field.Length;
            const QVariant value = values.value(i);
            if (!value.isValid()) {
                continue;
            }
            switch (field.Type) {
            case PxType::Long:
            case PxType::AutoInc:
                PX_put_data_long(doc, data, field.Length, value.toInt());
                break;
            case PxType::Short:
                PX_put_data_short(doc, data, field.Length, short(value.toInt()));
                break;
            case PxType::Currency:
            case PxType::Number:
                PX_put_data_double(doc, data, field.Length, value.toDouble());
                break;
            case PxType::Date: {
                if (value.metaType() == QMetaType::fromType<int>()) {
                    PX_put_data_long(doc, data, field.Length, value.toInt()); // days as they are
                    break;
                }
                const QDate date = value.toDate();
                PX_put_data_long(
                    doc, data, field.Length,
                    int(PX_GregorianToSdn(date.year(), date.month(), date.day()) - daysBeforeYearOne));
                break;
            }
            case PxType::Alpha:
                if (value.metaType() == QMetaType::fromType<QByteArray>()) {
                    const QByteArray raw = value.toByteArray();
                    std::memcpy(data, raw.constData(), size_t(std::min<qsizetype>(raw.size(), field.Length)));
                } else {
                    QByteArray text = value.toString().toUtf8();
                    PX_put_data_alpha(doc, data, field.Length, text.data());
                }
                break;
            case PxType::Logical:
            case PxType::Memo:
                qFatal("no values for this field type");
            }
        }
        if (PX_put_record(doc, record.data()) < 0) {
            qFatal("pxlib cannot write a record: %s", error.c_str());
        }
    }
    PX_close(doc);
    PX_delete(doc);
}

PxTable HostPxTable(const QString& table, const QList<QVariantList>& records) {
    const auto alpha = [](const char* name, int size) { return PxField{name, PxType::Alpha, size}; };
    const auto longInteger = [](const char* name) { return PxField{name, PxType::Long, 4}; };
    const auto money = [](const char* name) { return PxField{name, PxType::Currency, 8}; };
    PxTable result;
    result.Records = records;
    if (table == QLatin1String("Belplichtige")) {
        result.Fields = {{"ID", PxType::AutoInc, 4},
                         alpha("CORRESP_NAAM", 30),
                         alpha("P_NAAM", 30),
                         alpha("FISCAAL_PARTNER", 1)};
    } else if (table == QLatin1String("Pga_Alimentatie")) {
        result.Fields = {longInteger("ID"), alpha("CAT", 1), alpha("OMSCHRIJVING", 70), money("BEDRAG"),
                         alpha("AANGEVER", 1)};
    } else if (table == QLatin1String("Pga_AlimentatieAlg")) {
        result.Fields = {longInteger("ID"),
                         alpha("AANGEVER", 1),
                         money("AANDEELPARTNER"),
                         alpha("BET_AAN_NAAM", 35),
                         alpha("BET_AAN_ADRES", 35),
                         alpha("BET_AAN_POSTCODE", 7),
                         alpha("BET_AAN_WOONPLAATS", 24),
                         {"BET_AAN_GEBOORTEDATUM", PxType::Date, 4},
                         alpha("BET_AAN_LAND", 24)};
    } else if (table == QLatin1String("Tot_Pga")) {
        result.Fields = {longInteger("ID"),    money("ALIMEN_CAT1"), money("ALIMEN_CAT2"),
                         money("ALIMEN_CAT3"), money("ALIMEN_CAT4"), money("ALIMEN_CAT5"),
                         money("ALIMENTATIE")};
    } else if (table == QLatin1String("B_Totalen") || table == QLatin1String("P_Totalen")) {
        result.Fields = {longInteger("ID"), money("PGA_ALIMENTATIE")};
    } else {
        qFatal("no host table %s", qPrintable(table));
    }
    return result;
}

QVariant PxReadField(const QString& path, int record, const QByteArray& name) {
    Opened opened(path);
    PX_set_targetencoding(opened.doc, "UTF-8");
    pxfield_t* field = nullptr;
    auto [data, offset] = opened.Field(record, name, &field);
    char* at = data.data() + offset;
    if (allZero(at, field->px_flen)) {
        return {};
    }
    switch (field->px_ftype) {
    case pxfLong:
    case pxfAutoInc: {
        long value = 0;
        PX_get_data_long(opened.doc, at, field->px_flen, &value);
        return int(value);
    }
    case pxfDate: {
        long days = 0;
        PX_get_data_long(opened.doc, at, field->px_flen, &days);
        int y = 0;
        int m = 0;
        int d = 0;
        PX_SdnToGregorian(days + daysBeforeYearOne, &y, &m, &d);
        return QDate(y, m, d);
    }
    case pxfCurrency:
    case pxfNumber: {
        double value = 0;
        PX_get_data_double(opened.doc, at, field->px_flen, &value);
        return value;
    }
    case pxfAlpha: {
        char* text = nullptr;
        if (PX_get_data_alpha(opened.doc, at, field->px_flen, &text) <= 0 || text == nullptr) {
            return QStringLiteral("<unreadable>");
        }
        const QString value = QString::fromUtf8(text);
        opened.doc->free(opened.doc, text);
        return value;
    }
    default:
        return QStringLiteral("<type %1>").arg(int(field->px_ftype));
    }
}

QByteArray PxRawAlpha(const QString& path, int record, const QByteArray& name) {
    Opened opened(path);
    pxfield_t* field = nullptr;
    auto [data, offset] = opened.Field(record, name, &field);
    const QByteArray bytes = data.mid(offset, field->px_flen);
    const qsizetype end = bytes.indexOf('\0');
    return end < 0 ? bytes : bytes.left(end);
}

int PxCodePage(const QString& path) {
    Opened opened(path);
    return opened.doc->px_head->px_doscodepage;
}

int PxAutoIncrement(const QString& path) {
    Opened opened(path);
    return opened.doc->px_head->px_autoinc;
}
