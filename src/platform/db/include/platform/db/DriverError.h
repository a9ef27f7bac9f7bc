#pragma once

#include <QSqlError>
#include <QString>

class QSqlQuery;

// The driver's own words for a failure: the database's message, then Qt's.
QString DriverText(const QSqlError& error);

enum class TDbFailure;

// What kind of failure the driver reports, from its native error code.
TDbFailure DriverFailure(const QSqlError& error);

// Raises EDBEngineError with what the engine was doing and the driver's text.
[[noreturn]] void ThrowDriverError(const QString& context, const QSqlError& error);

// Prepares and runs a statement with positional values; EDBEngineError (with the context) when either fails.
void ExecOrThrow(QSqlQuery& query, const QString& sql, const QVariantList& values, const QString& context);
// Runs a statement prepared earlier (a kept one) with positional values; when it fails, the statement is
// finished, so that it holds no read of the database, and EDBEngineError is raised.
void ExecPreparedOrThrow(QSqlQuery& query, const QVariantList& values, const QString& context);
