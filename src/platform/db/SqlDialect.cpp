#include "platform/db/SqlDialect.h"

#include "PostgresDialect.h"
#include "SqliteDialect.h"
#include "platform/db/DataCursor.h"
#include "platform/db/DriverError.h"
#include "platform/db/Session.h"
#include "platform/sys/Exception.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <functional>

namespace {

// Digits are left out, so the colon in an unquoted 12:30 does not begin a parameter.
bool isNameStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Walks a local-SQL text: hands over plain stretches (single-quoted literals and comments included, as they
// stand), the contents of double-quoted pieces, and the names of named parameters.
void scanLocalSql(const QString& text, const std::function<void(QStringView)>& plain,
                  const std::function<void(const QString&)>& quoted,
                  const std::function<void(const QString&)>& param) {
    const qsizetype n = text.size();
    // Where the plain text not yet handed over begins; i runs ahead of it, and flush passes on
    // what lies between, if anything.
    qsizetype start = 0;
    qsizetype i = 0;
    auto flush = [&](qsizetype end) {
        if (end > start) {
            plain(QStringView(text).mid(start, end - start));
        }
    };
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'')) {
            // A literal as written; '' stands for one quote inside it.
            ++i;
            // The literal stays in the plain stretch, so a colon or double quote inside it is not
            // interpreted. In 'it''s' the doubled quote is skipped as a pair; an unclosed literal
            // runs to the end of the text.
            while (i < n) {
                if (text.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
        } else if (c == QLatin1Char('-') && i + 1 < n && text.at(i + 1) == QLatin1Char('-')) {
            while (i < n && text.at(i) != QLatin1Char('\n')) {
                ++i;
            }
        } else if (c == QLatin1Char('/') && i + 1 < n && text.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char('"')) {
            // The plain text before the piece goes out first to keep the order. The quotes
            // themselves are dropped, and a doubled one inside becomes a single one.
            flush(i);
            QString content;
            ++i;
            while (i < n) {
                if (text.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        content += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                content += text.at(i);
                ++i;
            }
            quoted(content);
            start = i;
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameStart(text.at(i + 1)) &&
                   (i == 0 || text.at(i - 1) != QLatin1Char(':'))) {
            // In "A=:Id" the colon is at 2 and end stops at 5, so "A=" goes out as plain text and
            // mid(3, 2) gives "Id", in the letter case it was written in.
            flush(i);
            qsizetype end = i + 1;
            while (end < n && isNameChar(text.at(end))) {
                ++end;
            }
            param(text.mid(i + 1, end - i - 1));
            i = end;
            start = i;
        } else if (c == QLatin1Char(':') && i + 1 < n && text.at(i + 1) == QLatin1Char(':')) {
            // Both colons are stepped over at once and stay in the plain text, so in x::int the
            // second one cannot start a parameter named int.
            i += 2; // a cast, not a parameter
        } else {
            ++i;
        }
    }
    flush(n);
}

} // namespace

SqlDialect::~SqlDialect() = default;

// The rows of a catalog read, each as its values. On one of the session's connections the statement is
// kept, so that the next table's layout is read without parsing it again; a connection being set up is
// not one yet.
QList<QVariantList> SqlDialect::readRows(QSqlDatabase& db, const QString& sql, const QVariantList& values,
                                         const QString& context) {
    QSqlError error;
    QSqlQuery* kept = Session().KeptStatement(db, sql, error);
    // A null statement with an error means the prepare failed; without one, db is not a session
    // connection and the query is run on its own below.
    if (kept == nullptr && error.isValid()) {
        ThrowDriverError(context, error);
    }
    std::optional<QSqlQuery> own;
    QSqlQuery* query = kept;
    if (kept != nullptr) {
        ExecPreparedOrThrow(*kept, values, context);
    } else {
        own.emplace(db);
        ExecOrThrow(*own, sql, values, context);
        query = &*own;
    }
    QList<QVariantList> rows;
    const int columns = query->record().count();
    while (query->next()) {
        QVariantList row;
        for (int c = 0; c < columns; ++c) {
            row << query->value(c);
        }
        rows << row;
    }
    // The values have been copied into rows by now, so the kept statement can let go of its
    // result.
    if (kept != nullptr) {
        kept->finish();
    }
    return rows;
}

QVariant SqlDialect::scalar(QSqlDatabase& db, const QString& sql, const QVariantList& values,
                            const QString& context) {
    const QList<QVariantList> rows = readRows(db, sql, values, context);
    return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
}

std::vector<SqlDialect::IndexInfo> SqlDialect::groupedIndexes(const QList<QVariantList>& rows) {
    std::vector<IndexInfo> indexes;
    for (const QVariantList& row : rows) {
        const QString name = row.value(0).toString();
        // A new index starts when the name changes from the row before: (a, x), (a, y), (b, z)
        // gives a with x and y, then b with z. Rows of one index must therefore be adjacent, or it
        // would appear twice.
        if (indexes.empty() || indexes.back().Name != name) {
            indexes.push_back(IndexInfo{name, {}});
        }
        indexes.back().Fields << row.value(1).toString();
    }
    return indexes;
}

std::vector<SqlDialect::IdentityPart> SqlDialect::keyIdentity(const QStringList& key) const {
    std::vector<IdentityPart> parts;
    for (const QString& column : key) {
        parts.push_back(IdentityPart{column, QuoteIdentifier(column)});
    }
    return parts;
}

QVariant SqlDialect::DataStamp(QSqlDatabase& /*db*/) const {
    return QVariant();
}

// Session calls this before it registers the Qt connection, so an unsupported driver leaves
// nothing to undo.
std::unique_ptr<SqlDialect> SqlDialect::ForDriver(const QString& driver) {
    if (driver.compare(QLatin1String("QSQLITE"), Qt::CaseInsensitive) == 0) {
        return std::make_unique<SqliteDialect>();
    }
    if (driver.compare(QLatin1String("QPSQL"), Qt::CaseInsensitive) == 0) {
        return std::make_unique<PostgresDialect>();
    }
    throw EDatabaseError(QStringLiteral("Database driver '%1' is not supported by the engine").arg(driver));
}

QString SqlDialect::QuoteIdentifier(const QString& name) const {
    QString escaped = name;
    // Doubling keeps a quote inside the name from ending the identifier: a"b becomes "a""b".
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString SqlDialect::QuoteString(const QString& text) const {
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

QString SqlDialect::OrderTerm(const QString& expression, bool descending) const {
    return descending ? expression + QLatin1String(" DESC") : expression;
}

QString SqlDialect::StoredForm(const QString& /*expression*/) const {
    return QString();
}

QString SqlDialect::RowVersion() const {
    return QString();
}

// Decimal columns get the digits as text, which avoids a detour through binary floating point.
QVariant SqlDialect::StoredMoney(Currency value, bool decimal) {
    return decimal ? QVariant(value.ToDecimalText()) : DataCursor::NearestDouble(value);
}

QString SqlDialect::LimitClause(int rows) const {
    return QStringLiteral(" LIMIT %1").arg(rows);
}

QString SqlDialect::InsertReturning(const QString& table, const QStringList& columns,
                                    const QStringList& returning) const {
    QString sql = QLatin1String("INSERT INTO ") + QuoteIdentifier(table);
    // With no columns given there is no list to write, so the row is made of the table's defaults.
    if (columns.isEmpty()) {
        sql += QLatin1String(" DEFAULT VALUES");
    } else {
        QStringList quoted;
        QStringList marks;
        for (const QString& column : columns) {
            quoted << QuoteIdentifier(column);
            marks << QStringLiteral("?");
        }
        sql += QLatin1String(" (") + quoted.join(QLatin1String(", ")) + QLatin1String(") VALUES (") +
               marks.join(QLatin1String(", ")) + QLatin1Char(')');
    }
    // These are expressions and go in as they stand; column names among them must already be
    // quoted by the caller.
    if (!returning.isEmpty()) {
        sql += QLatin1String(" RETURNING ") + returning.join(QLatin1String(", "));
    }
    return sql;
}

// ParamNames runs parallel to the placeholders: a name used twice gives two question marks and two
// entries, so values can be bound by position.
SqlDialect::TranslatedSql SqlDialect::TranslateLocalSql(QSqlDatabase& db, const QString& text) const {
    TranslatedSql out;
    QHash<QString, QString> tables; // quoted text -> replacement, so each name is looked up once
    scanLocalSql(
        text, [&](QStringView piece) { out.Text += piece; },
        [&](const QString& content) {
            auto it = tables.constFind(content);
            if (it == tables.constEnd()) {
                const std::optional<QString> table = FindTable(db, StripTableExtension(content));
                // The lookup uses the name without its extension, but text that names no table
                // becomes a literal of the full content, extension included.
                it = tables.insert(content, table ? QuoteIdentifier(*table) : QuoteString(content));
            }
            out.Text += *it;
        },
        [&](const QString& name) {
            out.Text += QLatin1Char('?');
            out.ParamNames << name.toUpper();
        });
    return out;
}

// Needs no database, since quoted pieces are ignored. For ":a, :B, :A" the result is A, B.
QStringList SqlDialect::ParamNames(const QString& text) {
    QStringList names;
    scanLocalSql(
        text, [](QStringView) {}, [](const QString&) {},
        [&](const QString& name) {
            const QString upper = name.toUpper();
            if (!names.contains(upper)) {
                names << upper;
            }
        });
    return names;
}

QString SqlDialect::StripTableExtension(const QString& name) {
    const QString trimmed = name.trimmed();
    // The size test leaves a bare ".db" as it is, as cutting it would give an empty name. One
    // extension is removed: "a.db.db" becomes "a.db".
    if (trimmed.size() > 3 && trimmed.endsWith(QLatin1String(".db"), Qt::CaseInsensitive)) {
        return trimmed.left(trimmed.size() - 3);
    }
    return trimmed;
}
