#include "PostgresDialect.h"

#include "platform/db/DriverError.h"
#include "platform/db/Session.h"
#include "platform/sys/Exception.h"

#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

namespace {

// The table's catalog entry in the connection's current schema, from its name as stored.
const QLatin1String tableOid("(SELECT c.oid FROM pg_catalog.pg_class c WHERE c.relname = ? AND "
                             "c.relnamespace = current_schema()::regnamespace AND c.relkind IN ('r', 'p'))");

QStringList firstColumn(const QList<QVariantList>& rows) {
    QStringList values;
    for (const QVariantList& row : rows) {
        values << row.value(0).toString();
    }
    return values;
}

// lock_timeout 0 would mean waiting for ever: a wait that is spent is the shortest one the server knows.
int lockTimeout(int milliseconds) {
    return milliseconds <= 0 ? 1 : std::max(milliseconds, PostgresDialect::MinimumLockTimeoutMs);
}

} // namespace

QString PostgresDialect::Location(const TAliasInfo& alias) const {
    QString where = alias.Host.isEmpty() ? QStringLiteral("local server") : alias.Host;
    if (alias.Port > 0) {
        where += QLatin1Char(':') + QString::number(alias.Port);
    }
    return where + QLatin1Char('/') + (alias.Database.isEmpty() ? alias.Name.toLower() : alias.Database);
}

void PostgresDialect::Prepare(QSqlDatabase& db, const TAliasInfo& alias, int busyTimeoutMs) const {
    // An empty host or user leaves libpq's own defaults (PGHOST, PGUSER, the local socket) in force; the
    // password comes from PGPASSWORD or the password file only.
    db.setHostName(alias.Host);
    if (alias.Port > 0) {
        db.setPort(alias.Port);
    }
    db.setDatabaseName(alias.Database.isEmpty() ? alias.Name.toLower() : alias.Database);
    db.setUserName(alias.User);
    // A server that does not answer is reported instead of hanging the window.
    db.setConnectOptions(QStringLiteral("connect_timeout=10"));
    // Exact numeric values come as their decimal digits, not as the nearest double.
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    m_lockTimeoutMs = lockTimeout(busyTimeoutMs);
}

void PostgresDialect::Configure(QSqlDatabase& db) const {
    const QString context = QStringLiteral("Cannot set up the database");
    QSqlQuery setup(db);
    // Statements never wait without bound for a row another user has locked; dates read back as ISO.
    if (!setup.exec(
            QStringLiteral("SET lock_timeout = %1").arg(m_lockTimeoutMs < 0 ? 1000 : m_lockTimeoutMs)) ||
        !setup.exec(QStringLiteral("SET DateStyle = ISO"))) {
        ThrowDriverError(context, setup.lastError());
    }
    // Read-only: the server or the database takes no writes, or this login may change none of the
    // schema's tables (a login given read access only).
    m_readOnly =
        scalar(db,
               QStringLiteral("SELECT current_setting('transaction_read_only') = 'on' OR NOT EXISTS ("
                              "SELECT 1 FROM pg_catalog.pg_class c WHERE c.relkind = 'r' AND "
                              "c.relnamespace = current_schema()::regnamespace AND "
                              "has_table_privilege(c.oid, 'INSERT, UPDATE, DELETE'))"),
               {}, context)
            .toBool();
}

void PostgresDialect::Flush(QSqlDatabase& /*db*/) const {
    // A commit on the server is durable and visible to every other connection when it returns.
}

bool PostgresDialect::IsReadOnly(QSqlDatabase& /*db*/) const {
    return m_readOnly;
}

void PostgresDialect::SetBusyTimeout(QSqlDatabase& db, int milliseconds) const {
    const int timeout = lockTimeout(milliseconds);
    if (timeout == m_lockTimeoutMs) {
        return;
    }
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("SET lock_timeout = %1").arg(timeout))) {
        m_lockTimeoutMs = timeout;
    }
}

QVariant PostgresDialect::SchemaStamp(QSqlDatabase& db) const {
    // Every change of a table, column or index writes a new version of its catalog rows, and a new
    // version carries a new xmin: the count and the sum of those over the schema change with it.
    return scalar(
        db,
        QStringLiteral("SELECT (SELECT count(*) || ':' || coalesce(sum(c.xmin::text::bigint), 0) "
                       "FROM pg_catalog.pg_class c WHERE c.relnamespace = current_schema()::regnamespace) || "
                       "'/' || (SELECT count(*) || ':' || coalesce(sum(a.xmin::text::bigint), 0) "
                       "FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
                       "WHERE c.relnamespace = current_schema()::regnamespace AND a.attnum > 0)"),
        {}, QStringLiteral("Cannot read the catalog"));
}

std::optional<QString> PostgresDialect::FindTable(QSqlDatabase& db, const QString& name) const {
    // An unquoted name was folded to lower case when the table was made; a quoted one kept its case. The
    // exact spelling wins where both exist.
    const QVariant found = scalar(
        db,
        QStringLiteral("SELECT c.relname::text FROM pg_catalog.pg_class c "
                       "WHERE c.relnamespace = current_schema()::regnamespace AND c.relkind IN ('r', 'p') "
                       "AND lower(c.relname) = lower(?) ORDER BY c.relname = ? DESC, c.relname LIMIT 1"),
        {name, name}, QStringLiteral("Cannot read the catalog"));
    if (found.isNull()) {
        return std::nullopt;
    }
    return found.toString();
}

QStringList PostgresDialect::Columns(QSqlDatabase& db, const QString& table) const {
    return firstColumn(
        readRows(db,
                 QLatin1String("SELECT a.attname::text FROM pg_catalog.pg_attribute a WHERE "
                               "a.attrelid = ") +
                     tableOid + QLatin1String(" AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"),
                 {table}, QStringLiteral("Cannot read the columns of table '%1'").arg(table)));
}

QStringList PostgresDialect::PrimaryKey(QSqlDatabase& db, const QString& table) const {
    return firstColumn(readRows(
        db,
        QLatin1String("SELECT a.attname::text FROM pg_catalog.pg_index i "
                      "CROSS JOIN LATERAL unnest(i.indkey) WITH ORDINALITY k(attnum, ord) "
                      "JOIN pg_catalog.pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum "
                      "WHERE i.indisprimary AND i.indrelid = ") +
            tableOid + QLatin1String(" ORDER BY k.ord"),
        {table}, QStringLiteral("Cannot read the primary key of table '%1'").arg(table)));
}

QStringList PostgresDialect::NotNullColumns(QSqlDatabase& db, const QString& table) const {
    return firstColumn(
        readRows(db,
                 QLatin1String("SELECT a.attname::text FROM pg_catalog.pg_attribute a WHERE "
                               "a.attrelid = ") +
                     tableOid + QLatin1String(" AND a.attnum > 0 AND NOT a.attisdropped AND a.attnotnull"),
                 {table}, QStringLiteral("Cannot read the columns of table '%1'").arg(table)));
}

std::vector<SqlDialect::IndexInfo> PostgresDialect::Indexes(QSqlDatabase& db, const QString& table) const {
    // Only indexes on plain columns: an index on an expression orders by something no field holds.
    const QList<QVariantList> rows = readRows(
        db,
        QLatin1String("SELECT ic.relname::text, a.attname::text FROM pg_catalog.pg_index i "
                      "JOIN pg_catalog.pg_class ic ON ic.oid = i.indexrelid "
                      "CROSS JOIN LATERAL unnest(i.indkey) WITH ORDINALITY k(attnum, ord) "
                      "JOIN pg_catalog.pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum "
                      "WHERE i.indrelid = ") +
            tableOid + QLatin1String(" AND i.indexprs IS NULL ORDER BY ic.relname, k.ord"),
        {table}, QStringLiteral("Cannot read the indexes of table '%1'").arg(table));
    return groupedIndexes(rows);
}

std::vector<SqlDialect::IdentityPart> PostgresDialect::RowIdentity(QSqlDatabase& db,
                                                                   const QString& table) const {
    std::vector<IdentityPart> parts = keyIdentity(PrimaryKey(db, table));
    if (parts.empty()) {
        // A server table has no row number that stays put (ctid moves with every update).
        throw EDatabaseError(
            QStringLiteral("Table '%1' has no primary key: its rows cannot be told apart").arg(table));
    }
    return parts;
}

QString PostgresDialect::OrderTerm(const QString& expression, bool descending) const {
    // The server sorts NULLs last in ascending order unless told otherwise.
    return expression + (descending ? QLatin1String(" DESC NULLS LAST") : QLatin1String(" ASC NULLS FIRST"));
}

QString PostgresDialect::NullSafeEquals(const QString& expression) const {
    return expression + QLatin1String(" IS NOT DISTINCT FROM ?");
}

QString PostgresDialect::RowVersion() const {
    // The transaction that wrote this version of the row: any update, by anyone, makes a new one. As text,
    // because a bound value compares with text but not with the xid type.
    return QStringLiteral("xmin::text");
}
