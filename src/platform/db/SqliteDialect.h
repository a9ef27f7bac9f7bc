#pragma once

#include "platform/db/SqlDialect.h"

// SQLite, the embedded default: one file per alias, opened without ever creating it, with a busy timeout,
// write-ahead logging and full synchronisation so that a posted row is on disk when the post returns and
// other processes can read while this one writes.
class SqliteDialect : public SqlDialect {
public:
    void Prepare(QSqlDatabase& db, const TAliasInfo& alias, int busyTimeoutMs) const override;
    QString Location(const TAliasInfo& alias) const override;
    void Configure(QSqlDatabase& db) const override;
    void Flush(QSqlDatabase& db) const override;
    bool IsReadOnly(QSqlDatabase& db) const override;
    void SetBusyTimeout(QSqlDatabase& db, int milliseconds) const override;

    QVariant SchemaStamp(QSqlDatabase& db) const override;
    QVariant DataStamp(QSqlDatabase& db) const override;
    // The write lock is taken at the start, waiting as long as any write does: a transaction that first
    // reads would otherwise fail at once, without waiting, where another connection wrote in between.
    QString BeginWriting() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    std::optional<QString> FindTable(QSqlDatabase& db, const QString& name) const override;
    QStringList Columns(QSqlDatabase& db, const QString& table) const override;
    QStringList PrimaryKey(QSqlDatabase& db, const QString& table) const override;
    QStringList NotNullColumns(QSqlDatabase& db, const QString& table) const override;
    std::vector<IndexInfo> Indexes(QSqlDatabase& db, const QString& table) const override;
    std::vector<IdentityPart> RowIdentity(QSqlDatabase& db, const QString& table) const override;

    QString NullSafeEquals(const QString& expression) const override;
    QString StoredForm(const QString& expression) const override;
};
