#include "data/BankStatement.h"

#include "platform/sys/FormatSettings.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <optional>

namespace {

const QString kNothingImported = QStringLiteral(" Er is niets ingelezen.");

[[noreturn]] void refuse(const QString& why) {
    throw EBankStatementError(why + kNothingImported);
}

[[noreturn]] void refuseLine(int line, const QString& why) {
    refuse(QStringLiteral("Regel %1 van het bestand kan niet worden gelezen: %2.").arg(line).arg(why));
}

[[noreturn]] void refuseEncoding() {
    refuse(QStringLiteral(
        "Het bestand is niet in UTF-8 of Windows-1252 opgeslagen en kan niet worden gelezen."));
}

// Windows-1252 differs from Latin-1 only in 0x80 to 0x9F; the five bytes it leaves undefined are 0.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

QString decode(const QByteArray& bytes) {
    // UTF-16 and UTF-32 announce themselves by their byte-order mark, or else by their zero bytes, which
    // neither of the two encodings read here has in a text.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || bytes.contains('\0')) {
        refuseEncoding();
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError()) {
        return text;
    }
    // A file that says it is UTF-8 and is not is damaged, not Windows-1252.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        refuseEncoding();
    }
    text.clear();
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        if (b >= 0x80 && b <= 0x9F) {
            const char16_t c = kWindows1252High[b - 0x80];
            if (c == 0) {
                refuseEncoding();
            }
            text.append(QChar(c));
        } else {
            text.append(QChar(b));
        }
    }
    return text;
}

// One record of the file: its fields, and the line it starts on.
struct Record {
    int Line = 0;
    QStringList Fields;
};

// Reads records separated by line breaks (CR LF, LF or CR) outside quotes. A field in double quotes may
// hold the separator, line breaks and doubled quotes; a quote inside an unquoted field is an ordinary
// character.
class RecordReader {
public:
    RecordReader(const QString& text, QChar separator) : m_text(text), m_separator(separator) {}

    bool AtEnd() const { return m_pos >= m_text.size(); }

    // The next record; raises EBankStatementError where a quoted field is not closed properly.
    Record Next() {
        Record record;
        record.Line = m_line;
        QString field;
        for (;;) {
            if (AtEnd()) {
                record.Fields << field;
                return record;
            }
            const QChar c = m_text.at(m_pos);
            if (c == QLatin1Char('"') && field.isEmpty() && !m_afterQuotes) {
                readQuoted(record.Line, field);
                continue;
            }
            if (c == m_separator) {
                ++m_pos;
                record.Fields << field;
                field.clear();
                m_afterQuotes = false;
                continue;
            }
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                skipLineBreak();
                record.Fields << field;
                m_afterQuotes = false;
                return record;
            }
            if (m_afterQuotes) {
                if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
                    ++m_pos;
                    continue;
                }
                refuseLine(record.Line,
                           QStringLiteral("na een tekst tussen aanhalingstekens volgt nog een teken "
                                          "voor het scheidingsteken"));
            }
            field.append(c);
            ++m_pos;
        }
    }

private:
    void readQuoted(int recordLine, QString& field) {
        ++m_pos;
        for (;;) {
            if (AtEnd()) {
                refuseLine(recordLine, QStringLiteral("een aanhalingsteken wordt niet gesloten"));
            }
            const QChar c = m_text.at(m_pos);
            if (c == QLatin1Char('"')) {
                if (m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == QLatin1Char('"')) {
                    field.append(c);
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                m_afterQuotes = true;
                return;
            }
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                skipLineBreak();
                field.append(QLatin1Char('\n'));
                continue;
            }
            field.append(c);
            ++m_pos;
        }
    }

    void skipLineBreak() {
        if (m_text.at(m_pos) == QLatin1Char('\r') && m_pos + 1 < m_text.size() &&
            m_text.at(m_pos + 1) == QLatin1Char('\n')) {
            ++m_pos;
        }
        ++m_pos;
        ++m_line;
    }

    const QString& m_text;
    QChar m_separator;
    qsizetype m_pos = 0;
    int m_line = 1;
    bool m_afterQuotes = false; // the current field was quoted and its closing quote has been read
};

struct LayoutColumns {
    BankLayout Layout;
    QList<QChar> Separators;
    QStringList Columns;
};

const QList<LayoutColumns>& knownLayouts() {
    static const QList<LayoutColumns> layouts = {
        {BankLayout::AfBij,
         {QLatin1Char(';'), QLatin1Char(',')},
         {QStringLiteral("Datum"), QStringLiteral("Naam / Omschrijving"), QStringLiteral("Rekening"),
          QStringLiteral("Tegenrekening"), QStringLiteral("Code"), QStringLiteral("Af Bij"),
          QStringLiteral("Bedrag (EUR)"), QStringLiteral("Mutatiesoort"), QStringLiteral("Mededelingen")}},
        {BankLayout::SignedAmount,
         {QLatin1Char(',')},
         {QStringLiteral("IBAN/BBAN"), QStringLiteral("Munt"), QStringLiteral("BIC"),
          QStringLiteral("Volgnr"), QStringLiteral("Datum"), QStringLiteral("Rentedatum"),
          QStringLiteral("Bedrag"), QStringLiteral("Saldo na trn"), QStringLiteral("Tegenrekening IBAN/BBAN"),
          QStringLiteral("Naam tegenpartij"), QStringLiteral("Omschrijving-1"),
          QStringLiteral("Omschrijving-2"), QStringLiteral("Omschrijving-3")}},
    };
    return layouts;
}

// Where each of the layout's columns is in the header; nothing when one is missing. Banks add columns
// over the years, so others may come in between.
std::optional<QList<int>> columnPlaces(const QStringList& header, const QStringList& columns) {
    QList<int> places;
    for (const QString& column : columns) {
        const auto found = std::find_if(header.begin(), header.end(), [&](const QString& name) {
            return name.trimmed().compare(column, Qt::CaseInsensitive) == 0;
        });
        if (found == header.end()) {
            return std::nullopt;
        }
        places << int(found - header.begin());
    }
    return places;
}

struct Match {
    const LayoutColumns* Layout = nullptr;
    QChar Separator;
    QList<int> Places;
};

std::optional<Match> matchLayout(const QString& text) {
    for (const LayoutColumns& layout : knownLayouts()) {
        for (const QChar separator : layout.Separators) {
            RecordReader reader(text, separator);
            Record header;
            try {
                header = reader.Next();
            } catch (const EBankStatementError&) {
                continue; // a header that only parses with the other separator
            }
            if (auto places = columnPlaces(header.Fields, layout.Columns)) {
                return Match{&layout, separator, *places};
            }
        }
    }
    return std::nullopt;
}

// A date written as `form` says (the user's words: "jjjjmmdd"), `qtFormat` for Qt.
QDate readDate(int line, const QString& text, const QString& pattern, const QString& qtFormat,
               const QString& form) {
    const QString t = text.trimmed();
    const QDate date = QDate::fromString(t, qtFormat);
    if (!QRegularExpression(pattern).match(t).hasMatch() || !date.isValid()) {
        refuseLine(
            line,
            QStringLiteral("de datum \"%1\" bestaat niet of is niet geschreven als %2").arg(text, form));
    }
    return date;
}

// An amount with a decimal comma and at most two decimals, exactly; `sign` allows a leading '+' or '-'.
Currency readAmount(int line, const QString& text, bool sign) {
    const QString t = text.trimmed();
    static const QRegularExpression unsigned_(QStringLiteral("^[0-9]{1,13}(,[0-9]{1,2})?$"));
    static const QRegularExpression signed_(QStringLiteral("^[+-]?[0-9]{1,13}(,[0-9]{1,2})?$"));
    std::optional<Currency> amount;
    if ((sign ? signed_ : unsigned_).match(t).hasMatch()) {
        QString decimal = t;
        decimal.replace(QLatin1Char(','), QLatin1Char('.'));
        amount = Currency::FromDecimalText(decimal);
    }
    if (!amount) {
        refuseLine(
            line,
            QStringLiteral("het bedrag \"%1\" is geen bedrag in euro met een decimale komma").arg(text));
    }
    return *amount;
}

// A name or text as one line: line breaks inside quotes and runs of spaces become one space.
QString oneLine(const QString& text) {
    return text.simplified();
}

std::optional<BankTransfer> readAfBij(const Record& r, const QList<int>& at) {
    enum { Datum, Naam, Rekening, Tegenrekening, Code, AfBij, Bedrag, Mutatiesoort, Mededelingen };
    const QString direction = r.Fields.at(at[AfBij]).trimmed();
    const bool out = direction.compare(QLatin1String("Af"), Qt::CaseInsensitive) == 0;
    if (!out && direction.compare(QLatin1String("Bij"), Qt::CaseInsensitive) != 0) {
        refuseLine(r.Line,
                   QStringLiteral("in de kolom \"Af Bij\" staat \"%1\" in plaats van \"Af\" of \"Bij\"")
                       .arg(r.Fields.at(at[AfBij])));
    }
    BankTransfer t;
    t.Line = r.Line;
    t.Date = readDate(r.Line, r.Fields.at(at[Datum]), QStringLiteral("^[0-9]{8}$"),
                      QStringLiteral("yyyyMMdd"), QStringLiteral("jjjjmmdd"));
    t.Amount = readAmount(r.Line, r.Fields.at(at[Bedrag]), false);
    if (!out) {
        return std::nullopt;
    }
    t.Name = oneLine(r.Fields.at(at[Naam]));
    t.Account = oneLine(r.Fields.at(at[Tegenrekening]));
    t.Description = oneLine(r.Fields.at(at[Mededelingen]));
    return t;
}

std::optional<BankTransfer> readSigned(const Record& r, const QList<int>& at) {
    enum { Iban, Munt, Bic, Volgnr, Datum, Rentedatum, Bedrag, Saldo, Tegenrekening, Naam, Oms1, Oms2, Oms3 };
    const QString currency = r.Fields.at(at[Munt]).trimmed();
    if (currency.compare(QLatin1String("EUR"), Qt::CaseInsensitive) != 0) {
        refuseLine(r.Line,
                   QStringLiteral("het bedrag is niet in euro (munt \"%1\")").arg(r.Fields.at(at[Munt])));
    }
    BankTransfer t;
    t.Line = r.Line;
    t.Date = readDate(r.Line, r.Fields.at(at[Datum]), QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"),
                      QStringLiteral("yyyy-MM-dd"), QStringLiteral("jjjj-mm-dd"));
    const Currency amount = readAmount(r.Line, r.Fields.at(at[Bedrag]), true);
    if (amount >= Currency()) {
        return std::nullopt;
    }
    t.Amount = Currency() - amount;
    t.Name = oneLine(r.Fields.at(at[Naam]));
    t.Account = oneLine(r.Fields.at(at[Tegenrekening]));
    QStringList description;
    for (const int column : {Oms1, Oms2, Oms3}) {
        if (const QString part = oneLine(r.Fields.at(at[column])); !part.isEmpty()) {
            description << part;
        }
    }
    t.Description = description.join(QLatin1Char(' '));
    return t;
}

QString accountKey(const QString& account) {
    QString key = account;
    key.remove(QLatin1Char(' '));
    return key.toUpper();
}

} // namespace

BankStatement ReadBankStatement(const QByteArray& bytes) {
    const QString text = decode(bytes);
    if (text.trimmed().isEmpty()) {
        refuse(QStringLiteral("Het bestand is leeg."));
    }
    const std::optional<Match> match = matchLayout(text);
    if (!match) {
        refuse(
            QStringLiteral("De indeling van het bestand is onbekend: de eerste regel noemt niet de kolommen "
                           "van een CSV-bestand van de bank (met \"Af Bij\" en \"Bedrag (EUR)\", of met "
                           "\"IBAN/BBAN\" en \"Naam tegenpartij\")."));
    }
    BankStatement statement;
    statement.Layout = match->Layout->Layout;
    RecordReader reader(text, match->Separator);
    const qsizetype columns = reader.Next().Fields.size();
    while (!reader.AtEnd()) {
        const Record record = reader.Next();
        // An empty line, as a file's last line break leaves one.
        if (record.Fields.size() == 1 && record.Fields.front().trimmed().isEmpty()) {
            continue;
        }
        if (record.Fields.size() != columns) {
            refuseLine(record.Line, QStringLiteral("er staan %1 kolommen in, de eerste regel noemt er %2")
                                        .arg(record.Fields.size())
                                        .arg(columns));
        }
        const std::optional<BankTransfer> transfer = statement.Layout == BankLayout::AfBij
                                                         ? readAfBij(record, match->Places)
                                                         : readSigned(record, match->Places);
        if (transfer) {
            statement.Outgoing << *transfer;
        }
    }
    return statement;
}

QList<BankCounterparty> GroupByCounterparty(const QList<BankTransfer>& transfers) {
    QList<BankCounterparty> groups;
    for (const BankTransfer& transfer : transfers) {
        const auto same = [&](const BankCounterparty& group) {
            return accountKey(group.Account) == accountKey(transfer.Account) &&
                   group.Name.compare(transfer.Name, Qt::CaseInsensitive) == 0;
        };
        auto group = std::find_if(groups.begin(), groups.end(), same);
        if (group == groups.end()) {
            groups.append(BankCounterparty{transfer.Name, transfer.Account, {}});
            group = groups.end() - 1;
        }
        group->Transfers << transfer;
    }
    for (BankCounterparty& group : groups) {
        std::stable_sort(group.Transfers.begin(), group.Transfers.end(),
                         [](const BankTransfer& a, const BankTransfer& b) { return a.Date < b.Date; });
    }
    std::stable_sort(groups.begin(), groups.end(), [](const BankCounterparty& a, const BankCounterparty& b) {
        if (const int byName = a.Name.compare(b.Name, Qt::CaseInsensitive); byName != 0) {
            return byName < 0;
        }
        return accountKey(a.Account) < accountKey(b.Account);
    });
    return groups;
}

QString PaymentLineDescription(const BankTransfer& transfer, int size) {
    const QString counterparty = transfer.Name.isEmpty() ? transfer.Account : transfer.Name;
    QString text = FormatDate(FormatSettings().LongDateFormat, transfer.Date);
    if (!counterparty.isEmpty()) {
        text += QLatin1Char(' ') + counterparty;
    }
    if (text.size() > size) {
        // Never half a character: a pair of surrogates stays whole or goes.
        qsizetype cut = size;
        if (cut > 0 && text.at(cut - 1).isHighSurrogate()) {
            --cut;
        }
        text.truncate(cut);
    }
    return text;
}
