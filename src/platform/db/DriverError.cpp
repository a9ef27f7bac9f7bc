/*
 * Turns failures reported by Qt's SQL driver into EDBEngineError with a readable text and a
 * failure kind, and runs statements so that their failures take this route. The kind comes from
 * the native error code, which is read either as a five-character SQLSTATE or as a SQLite number.
 * ThrowDriverError is the common exit of both execution helpers, and it also tells the session
 * when a lock was the cause.
 */
#include "platform/db/DriverError.h"

#include "platform/db/Session.h"
#include "platform/sys/Exception.h"

#include <QSqlQuery>
#include <QVariant>

QString DriverText(const QSqlError& error) {
    const QString database = error.databaseText().trimmed();
    const QString driver = error.driverText().trimmed();
    if (database.isEmpty()) {
        return driver;
    }
    if (driver.isEmpty()) {
        return database;
    }
    return database + QLatin1String(" (") + driver + QLatin1Char(')');
}

TDbFailure DriverFailure(const QSqlError& error) {
    const QString code = error.nativeErrorCode();
    // A server's SQLSTATE has five characters; SQLite's codes are numbers of at most four digits.
    if (code.size() == 5) {
        // A lock not available, a serialization failure and a deadlock all come from competing
        // transactions, so they share one kind.
        if (code == QLatin1String("55P03") || code == QLatin1String("40001") ||
            code == QLatin1String("40P01")) {
            return TDbFailure::Busy;
        }
        if (code == QLatin1String("25006")) {
            return TDbFailure::ReadOnly;
        }
        if (code == QLatin1String("53100")) {
            return TDbFailure::Full;
        }
        if (code == QLatin1String("XX001") || code == QLatin1String("XX002")) {
            return TDbFailure::Corrupt;
        }
        return TDbFailure::Other;
    }
    bool ok = false;
    const int extended = code.toInt(&ok);
    // An empty or non-numeric code ends here.
    if (!ok) {
        return TDbFailure::Other;
    }
    // Extended codes keep the primary one in the low byte: 517 is 2 * 256 + 5 and so counts as
    // Busy.
    switch (extended & 0xff) { // the primary result code
    case 5:                    // SQLITE_BUSY
    case 6:                    // SQLITE_LOCKED
        return TDbFailure::Busy;
    case 8: // SQLITE_READONLY
        return TDbFailure::ReadOnly;
    case 13: // SQLITE_FULL
        return TDbFailure::Full;
    case 10: // SQLITE_IOERR
    case 14: // SQLITE_CANTOPEN
    case 23: // SQLITE_AUTH
        return TDbFailure::WriteFailed;
    case 11: // SQLITE_CORRUPT
    case 26: // SQLITE_NOTADB
        return TDbFailure::Corrupt;
    default:
        return TDbFailure::Other;
    }
}

void ThrowDriverError(const QString& context, const QSqlError& error) {
    const TDbFailure failure = DriverFailure(error);
    if (failure == TDbFailure::Busy) {
        // The lock was waited for once: what else this action tries fails at once instead of waiting again.
        Session().BusyWaitSpent();
    }
    throw EDBEngineError(context + QLatin1String(": ") + DriverText(error), failure);
}

void ExecOrThrow(QSqlQuery& query, const QString& sql, const QVariantList& values, const QString& context) {
    // Has to be set before the statement is prepared; the rows can then be read only forwards.
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        ThrowDriverError(context, query.lastError());
    }
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        ThrowDriverError(context, query.lastError());
    }
}

void ExecPreparedOrThrow(QSqlQuery& query, const QVariantList& values, const QString& context) {
    // Binding by index replaces the values left from the statement's previous run.
    for (int i = 0; i < int(values.size()); ++i) {
        query.bindValue(i, values.at(i));
    }
    if (!query.exec()) {
        // Copied before finish, which can reset the query's last error.
        const QSqlError error = query.lastError();
        query.finish();
        ThrowDriverError(context, error);
    }
}
