#pragma once

#include "platform/db/SqlDialect.h"

// PostgreSQL through Qt's QPSQL driver: a database on a server (or its Unix socket folder), the password
// from libpq's own password file or environment and never from the aliases file. Tables live in the
// connection's current schema; money is numeric and read as exact decimal digits; a row's identity is its
// primary key and its version the server's xmin; waits for another connection's lock are bounded by
// lock_timeout.
class PostgresDialect : public SqlDialect {
public:
    void Prepare(QSqlDatabase& db, const TAliasInfo& alias, int busyTimeoutMs) const override;
    QString Location(const TAliasInfo& alias) const override;
    void Configure(QSqlDatabase& db) const override;
    void Flush(QSqlDatabase& db) const override;
    // The server prepares only reads and row writes.
    bool PreparesTransactionControl() const override { return false; }
    bool FailureSpoilsTransaction() const override { return true; }
    bool IsReadOnly(QSqlDatabase& db) const override;
    void SetBusyTimeout(QSqlDatabase& db, int milliseconds) const override;

    QVariant SchemaStamp(QSqlDatabase& db) const override;
    std::optional<QString> FindTable(QSqlDatabase& db, const QString& name) const override;
    QStringList Columns(QSqlDatabase& db, const QString& table) const override;
    QStringList PrimaryKey(QSqlDatabase& db, const QString& table) const override;
    QStringList NotNullColumns(QSqlDatabase& db, const QString& table) const override;
    std::vector<IndexInfo> Indexes(QSqlDatabase& db, const QString& table) const override;
    std::vector<IdentityPart> RowIdentity(QSqlDatabase& db, const QString& table) const override;

    QString OrderTerm(const QString& expression, bool descending) const override;
    QString NullSafeEquals(const QString& expression) const override;
    QString RowVersion() const override;
    bool DecimalMoney() const override { return true; }

    // The shortest wait for a lock the server is given: a wait of the engine's own length (made for an
    // embedded file lock) is too short for a server's row locks held over a network round trip.
    static constexpr int MinimumLockTimeoutMs = 3000;

private:
    // Learnt once per connection (each connection has its own dialect object).
    mutable bool m_readOnly = false;
    mutable int m_lockTimeoutMs = -1;
};
