#include "platform/db/DriverError.h"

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

void ThrowDriverError(const QString& context, const QSqlError& error) {
    throw EDBEngineError(context + QLatin1String(": ") + DriverText(error));
}

void ExecOrThrow(QSqlQuery& query, const QString& sql, const QVariantList& values, const QString& context) {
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
