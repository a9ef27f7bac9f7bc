#include "SqliteDialect.h"

#include "platform/db/DriverError.h"
#include "platform/db/Session.h"
#include "platform/sys/Exception.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QVariant>
#include <algorithm>
#include <optional>

namespace {

const QLatin1String readOnlyOption("QSQLITE_OPEN_READONLY");

// A file or folder whose owner may not write it is opened read-only, also for a user (such as root) whom
// the system would let write anyway: the mode says what the host wants. The folder counts because the
// write-ahead log lives next to the file.
bool isReadOnlyPath(const QFileInfo& info) {
    return !(info.permissions() & QFileDevice::WriteOwner) || !info.isWritable();
}

bool isReadOnlyFile(const QString& file) {
    const QFileInfo info(file);
    return info.exists() && (isReadOnlyPath(info) || isReadOnlyPath(QFileInfo(info.absolutePath())));
}

// The first value of each row.
QStringList firstColumn(const QList<QVariantList>& rows) {
    QStringList values;
    for (const QVariantList& row : rows) {
        values << row.value(0).toString();
    }
    return values;
}

} // namespace

QString SqliteDialect::Location(const TAliasInfo& alias) const {
    const QString file = alias.Database.isEmpty() ? alias.Name + QLatin1String(".sqlite") : alias.Database;
    if (QDir::isAbsolutePath(file) || alias.Path.isEmpty()) {
        return QDir::cleanPath(file);
    }
    return QDir::cleanPath(alias.Path + QLatin1Char('/') + file);
}

void SqliteDialect::Prepare(QSqlDatabase& db, const TAliasInfo& alias, int busyTimeoutMs) const {
    const QString file = Location(alias);
    const bool readOnly = isReadOnlyFile(file);
    // As a URI with an explicit mode, SQLite refuses a missing file instead of creating an empty one.
    db.setDatabaseName(QLatin1String("file:") + QString::fromUtf8(QUrl::toPercentEncoding(file, "/")) +
                       (readOnly ? QLatin1String("?mode=ro") : QLatin1String("?mode=rw")));
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1;QSQLITE_OPEN_URI").arg(busyTimeoutMs);
    if (readOnly) {
        options += QLatin1Char(';') + readOnlyOption;
    }
    db.setConnectOptions(options);
}

void SqliteDialect::Configure(QSqlDatabase& db) const {
    // The first read tells whether the file is a database at all.
    scalar(db, QStringLiteral("SELECT count(*) FROM sqlite_master"), {},
           QStringLiteral("Cannot read the database"));
    if (!db.connectOptions().contains(readOnlyOption)) {
        // Best effort: a database that stays in its old journal mode still works, only less concurrently.
        QSqlQuery wal(db);
        wal.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    }
    QSqlQuery sync(db);
    if (!sync.exec(QStringLiteral("PRAGMA synchronous=FULL"))) {
        ThrowDriverError(QStringLiteral("Cannot set up the database"), sync.lastError());
    }
    // Reads through a memory map cost a keyed lookup in a large file what they cost in a small one: no
    // system call per page. Best effort, as above.
    QSqlQuery map(db);
    map.exec(QStringLiteral("PRAGMA mmap_size=268435456"));
}

void SqliteDialect::Flush(QSqlDatabase& db) const {
    if (IsReadOnly(db)) {
        return;
    }
    // Every post already committed with full synchronisation and is on disk in the log. The checkpoint only
    // also moves it into the database file itself, for readers that copy the file: when it cannot (busy,
    // no room to grow the file), nothing is lost and the next checkpoint does it, so that is no failure
    // to save.
    QSqlError error;
    const QString checkpoint = QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)");
    if (QSqlQuery* kept = Session().KeptStatement(db, checkpoint, error)) {
        kept->exec();
        kept->finish();
    } else {
        QSqlQuery query(db);
        query.exec(checkpoint);
    }
}

bool SqliteDialect::IsReadOnly(QSqlDatabase& db) const {
    return db.connectOptions().contains(readOnlyOption);
}

void SqliteDialect::SetBusyTimeout(QSqlDatabase& db, int milliseconds) const {
    QSqlQuery query(db);
    query.exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(std::max(0, milliseconds)));
}

QVariant SqliteDialect::SchemaStamp(QSqlDatabase& db) const {
    return scalar(db, QStringLiteral("PRAGMA schema_version"), {}, QStringLiteral("Cannot read the catalog"));
}

QVariant SqliteDialect::DataStamp(QSqlDatabase& db) const {
    // The rows this connection changed (counted as it changes them) and the commits of every other
    // connection, whatever process made them (which data_version counts). Two plain statements: the
    // table-valued form of the pragma would parse one of its own at every read.
    const QString context = QStringLiteral("Cannot read the database");
    return QVariantList{scalar(db, QStringLiteral("SELECT total_changes()"), {}, context),
                        scalar(db, QStringLiteral("PRAGMA data_version"), {}, context)};
}

std::optional<QString> SqliteDialect::FindTable(QSqlDatabase& db, const QString& name) const {
    const QVariant found = scalar(
        db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
        {name}, QStringLiteral("Cannot read the catalog"));
    if (found.isNull()) {
        return std::nullopt;
    }
    return found.toString();
}

QStringList SqliteDialect::Columns(QSqlDatabase& db, const QString& table) const {
    return firstColumn(readRows(db, QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"),
                                {table}, QStringLiteral("Cannot read the columns of table '%1'").arg(table)));
}

QStringList SqliteDialect::PrimaryKey(QSqlDatabase& db, const QString& table) const {
    return firstColumn(
        readRows(db, QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk"),
                 {table}, QStringLiteral("Cannot read the primary key of table '%1'").arg(table)));
}

QStringList SqliteDialect::NotNullColumns(QSqlDatabase& db, const QString& table) const {
    // Declared NOT NULL, or the one INTEGER PRIMARY KEY, which is the row number itself.
    return firstColumn(readRows(
        db,
        QStringLiteral(
            "SELECT name FROM pragma_table_info(?) WHERE \"notnull\" OR (pk = 1 AND "
            "upper(type) = 'INTEGER' AND (SELECT count(*) FROM pragma_table_info(?) WHERE pk > 0) = 1)"),
        {table, table}, QStringLiteral("Cannot read the columns of table '%1'").arg(table)));
}

std::vector<SqlDialect::IndexInfo> SqliteDialect::Indexes(QSqlDatabase& db, const QString& table) const {
    // A bare PRAGMA index_list cannot be prepared with a bound table name; the table-valued form can.
    const QList<QVariantList> rows =
        readRows(db,
                 QStringLiteral("SELECT il.name, ii.name FROM pragma_index_list(?) il "
                                "JOIN pragma_index_info(il.name) ii ORDER BY il.name, ii.seqno"),
                 {table}, QStringLiteral("Cannot read the indexes of table '%1'").arg(table));
    return groupedIndexes(rows);
}

std::vector<SqlDialect::IdentityPart> SqliteDialect::RowIdentity(QSqlDatabase& db,
                                                                 const QString& table) const {
    std::vector<IdentityPart> parts = keyIdentity(PrimaryKey(db, table));
    if (parts.empty()) {
        // Without a primary key every ordinary SQLite table still numbers its rows.
        parts.push_back(IdentityPart{QString(), QStringLiteral("rowid")});
    }
    return parts;
}

QString SqliteDialect::NullSafeEquals(const QString& expression) const {
    return expression + QLatin1String(" IS ?");
}

QString SqliteDialect::StoredForm(const QString& expression) const {
    // Text comes back decoded, and bytes a host wrote in another character set do not survive that: the
    // bytes themselves are compared instead. Other values come back exactly.
    return QStringLiteral("CASE WHEN typeof(%1) = 'text' THEN CAST(%1 AS BLOB) ELSE %1 END").arg(expression);
}
