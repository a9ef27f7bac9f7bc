#pragma once

#include "platform/db/Currency.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <optional>
#include <vector>

struct TAliasInfo;

// What the engine needs to know of one database product: how a connection is opened and set up, how the
// catalog is read, how a row is identified, and how the old engine's local SQL reads in the product's SQL.
// Everything product-specific in the engine lives behind this class.
class SqlDialect {
public:
    struct IndexInfo {
        QString Name; // physical name
        QStringList Fields;
    };

    // One part of a row's identity: a real column, or a pseudo-column the product offers (Column empty).
    struct IdentityPart {
        QString Column;
        QString Expression; // as it goes into SQL
    };

    // A statement ready for the driver: positional placeholders, with the parameter name of each.
    struct TranslatedSql {
        QString Text;
        QStringList ParamNames;
    };

    SqlDialect() = default;
    SqlDialect(const SqlDialect&) = delete;
    SqlDialect& operator=(const SqlDialect&) = delete;
    virtual ~SqlDialect();

    // The dialect for a Qt driver name; EDatabaseError for a driver the engine does not support.
    static std::unique_ptr<SqlDialect> ForDriver(const QString& driver);

    // Sets database name and connect options on a connection that is not open yet.
    virtual void Prepare(QSqlDatabase& db, const TAliasInfo& alias, int busyTimeoutMs) const = 0;
    // Where the alias's database lives, for messages.
    virtual QString Location(const TAliasInfo& alias) const = 0;
    // Session settings right after the connection opened; EDatabaseError when the database is unusable.
    virtual void Configure(QSqlDatabase& db) const = 0;
    // Whether BEGIN, COMMIT and ROLLBACK can be prepared and kept like any other statement; where not,
    // they run as they stand each time.
    virtual bool PreparesTransactionControl() const { return true; }
    // The statement that starts a transaction which is going to write.
    virtual QString BeginWriting() const { return QStringLiteral("BEGIN"); }
    // Whether a failed statement spoils the whole transaction around it (the session then marks a
    // savepoint before each statement in a transaction, so that a failure undoes only that statement).
    virtual bool FailureSpoilsTransaction() const { return false; }
    // Makes what was written durable and visible to other processes.
    virtual void Flush(QSqlDatabase& db) const = 0;
    // Whether the connection may only read.
    virtual bool IsReadOnly(QSqlDatabase& db) const = 0;
    // How long a statement of an open connection waits for another connection's lock.
    virtual void SetBusyTimeout(QSqlDatabase& db, int milliseconds) const = 0;

    // A value that changes whenever the database's schema changes, for caching what the catalog said.
    virtual QVariant SchemaStamp(QSqlDatabase& db) const = 0;
    // A value that changes whenever a row of the database may have changed, whoever changed it (this
    // connection too), so that rows read under one value need not be read again while it holds. Invalid
    // where the product cannot tell: then every read is a fresh one.
    virtual QVariant DataStamp(QSqlDatabase& db) const;
    // The catalog. Table lookup ignores letter case; column and index names come back as stored.
    virtual std::optional<QString> FindTable(QSqlDatabase& db, const QString& name) const = 0;
    virtual QStringList Columns(QSqlDatabase& db, const QString& table) const = 0;
    virtual QStringList PrimaryKey(QSqlDatabase& db, const QString& table) const = 0;
    // The columns that can never hold NULL.
    virtual QStringList NotNullColumns(QSqlDatabase& db, const QString& table) const = 0;
    virtual std::vector<IndexInfo> Indexes(QSqlDatabase& db, const QString& table) const = 0;
    // What picks out one row of the table: its primary key, or what the product offers where it has none.
    virtual std::vector<IdentityPart> RowIdentity(QSqlDatabase& db, const QString& table) const = 0;

    virtual QString QuoteIdentifier(const QString& name) const;
    virtual QString QuoteString(const QString& text) const;
    // One term of an ORDER BY; NULLs sort before every value in ascending order, in every dialect.
    virtual QString OrderTerm(const QString& expression, bool descending) const;
    virtual QString LimitClause(int rows) const;
    // "expression equals the bound value", true for two NULLs as well.
    virtual QString NullSafeEquals(const QString& expression) const = 0;
    // The expression in a form that the driver hands back exactly as stored, for telling whether a row
    // still holds what was read; empty when the plain value already comes back unaltered.
    virtual QString StoredForm(const QString& expression) const;
    // An expression that changes whenever the row is written, by whoever; a post then requires the row to
    // still hold the version it was read at instead of comparing every column. Empty where the product
    // has none.
    virtual QString RowVersion() const;
    // Whether the product's money columns are an exact decimal type, bound as decimal digits; else money
    // is bound as the nearest double.
    virtual bool DecimalMoney() const { return false; }
    // A money amount as it is bound for money columns of either kind.
    static QVariant StoredMoney(Currency value, bool decimal);

    // An INSERT of the given columns (all bound) that returns the given expressions of the new row.
    virtual QString InsertReturning(const QString& table, const QStringList& columns,
                                    const QStringList& returning) const;

    // The old engine's local SQL in this dialect: a double-quoted name of a table, with or without the
    // ".db" extension, becomes that table's identifier; other double-quoted text becomes a string literal;
    // named parameters (:NAME) become positional placeholders.
    TranslatedSql TranslateLocalSql(QSqlDatabase& db, const QString& text) const;

    // The names of the named parameters in a local-SQL text, upper-cased, each once, in order.
    static QStringList ParamNames(const QString& text);
    // "Tot_Pga.db" and "Tot_Pga.DB" name the table "Tot_Pga".
    static QString StripTableExtension(const QString& name);

protected:
    // The rows of a catalog read, each as its values, and the first value of the first row.
    static QList<QVariantList> readRows(QSqlDatabase& db, const QString& sql, const QVariantList& values,
                                        const QString& context);
    static QVariant scalar(QSqlDatabase& db, const QString& sql, const QVariantList& values,
                           const QString& context);
    // Rows of (index name, column) in index order, grouped into the indexes they name.
    static std::vector<IndexInfo> groupedIndexes(const QList<QVariantList>& rows);
    // The parts of an identity made of the given primary-key columns.
    std::vector<IdentityPart> keyIdentity(const QStringList& key) const;
};
